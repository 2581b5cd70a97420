// The own export format read back: what is dropped, what takes a default, examples within their
// limits, environments with unique names and the empty-secret warning.
import { describe, expect, it } from "vitest";
import { readScopeSettings } from "../../requests/model";
import { failureOf, importCollection, settingsOf } from "./testing";
import { importFile } from "./pipeline";

const exportText = (extra: Record<string, unknown>) =>
  JSON.stringify({ kind: "movrane.quelvar.collection", version: 1, exportedAt: "2025-01-02T03:04:05.000Z", collection: { name: "Orders" }, ...extra });

describe("own format", () => {
  it("keeps the collection and the export time, and brings settings to the current shape", () => {
    const result = importCollection(
      exportText({
        collection: { name: "Orders", description: "All orders", settingsJson: JSON.stringify({ variables: { host: "x" }, junk: 1 }) },
      }),
      "orders.movrane-collection.json",
    );
    expect(result.format).toBe("quelvar");
    expect(result.payload.exportedAt).toBe("2025-01-02T03:04:05.000Z");
    expect(result.payload.collection.name).toBe("Orders");
    expect(result.payload.collection.description).toBe("All orders");
    const settings = JSON.parse(result.payload.collection.settingsJson);
    expect(settings.variables).toEqual({ host: "x" });
    expect(settings.junk).toBeUndefined();
    expect(settings.auth.mode).toBe("Inherit auth");
  });

  it("drops folders and requests without their texts, with a count, and fills defaults", () => {
    const result = importCollection(
      exportText({
        folders: [{ id: "f1", name: "A" }, { id: 2, name: "B" }, { name: "C" }, "junk", { id: "f2", name: "D", parentId: "f1", sortOrder: 3 }],
        requests: [
          { name: "r1" },
          { name: 5 },
          { url: "http://x" },
          { name: "r2", folderId: "f2", sortOrder: 2, method: "PUT", protocol: 2, url: "u", body: "b", docsMarkdown: "d" },
        ],
      }),
    );
    expect(result.payload.folders.map((f) => [f.id, f.name, f.parentId, f.sortOrder])).toEqual([
      ["f1", "A", "", 0],
      ["f2", "D", "f1", 3],
    ]);
    const [r1, r2] = result.payload.requests;
    expect([r1.name, r1.folderId, r1.sortOrder, r1.method, r1.protocol, r1.url]).toEqual(["r1", "", 0, "", "REQUEST_PROTOCOL_HTTP", ""]);
    expect([r2.folderId, r2.sortOrder, r2.method, r2.protocol, r2.url, r2.body, r2.docsMarkdown]).toEqual([
      "f2",
      2,
      "PUT",
      "REQUEST_PROTOCOL_GRAPHQL",
      "u",
      "b",
      "d",
    ]);
    // A request without stored settings reads as the model's defaults.
    expect(settingsOf(r1).http.authMode).toBe("Inherit auth");
    expect(result.warnings).toEqual(["3 folder(s) without a text id and name were left out.", "2 request(s) without a text name were left out."]);
  });

  it("reads examples through the model's limits", () => {
    const examples = Array.from({ length: 21 }, (_, i) => ({
      name: i === 0 ? "" : `e${i}`,
      statusCode: i === 1 ? 999 : 201,
      headers: [{ name: "Content-Type", value: "a\r\nb" }, { name: "bad name", value: "x" }],
      body: "{}",
      isDefault: i === 2 ? "yes" : i >= 3,
    }));
    const result = importCollection(exportText({ requests: [{ name: "Get", examples }] }));
    const kept = result.payload.requests[0].examples ?? [];
    expect(kept).toHaveLength(20);
    expect(kept[0]).toEqual({ name: "201 response", statusCode: 201, headers: [{ name: "Content-Type", value: "a b" }], body: "{}", isDefault: false });
    expect(kept[1].statusCode).toBe(200);
    expect(kept.map((e) => e.isDefault).indexOf(true)).toBe(3);
    expect(kept.filter((e) => e.isDefault)).toHaveLength(1);
    expect(result.warnings).toEqual(['"Get": only the first 20 example responses were kept.']);
  });

  it("needs an object, its own kind and a collection name", () => {
    expect(failureOf(() => importFile("- a\n- b\n"))).toBe(
      "The file is not a Quelvar, Postman, Insomnia, Thunder Client, Hoppscotch, OpenAPI, HAR, .http or cURL export.",
    );
    expect(failureOf(() => importFile('{"kind":"movrane.quelvar.flow","collection":{"name":"x"}}'))).toBe(
      "Unsupported import kind: movrane.quelvar.flow",
    );
    expect(failureOf(() => importFile('{"collection":{"name":7}}'))).toBe("Import file must include collection.name.");
  });
});

describe("own format environments", () => {
  const environmentsOf = (environments: unknown[]) => importCollection(exportText({ environments }));

  it("keeps valid entries and variables, values as text, secrets only when true", () => {
    const result = environmentsOf([
      {
        name: "Dev",
        variables: [
          { key: "host", value: "localhost" },
          { key: "port", value: 8080 },
          { key: "flag", value: true, isSecret: "true" },
          { key: "none", value: null },
          { key: " ", value: "blank key" },
          { key: 3, value: "number key" },
          { key: "token", value: "t", isSecret: true },
        ],
      },
      { name: "No variables" },
      { variables: [] },
    ]);
    expect(result.environments).toEqual([
      {
        name: "Dev",
        variables: [
          { key: "host", value: "localhost", isSecret: false },
          { key: "port", value: "8080", isSecret: false },
          { key: "flag", value: "true", isSecret: false },
          { key: "none", value: "", isSecret: false },
          { key: "token", value: "t", isSecret: true },
        ],
      },
    ]);
    expect(result.payload.environments).toEqual(result.environments);
  });

  it.each([
    ["groups tell repeated names apart", [["Dev", "A"], ["dev", "B"], ["Prod", "A"]], ["Dev (A)", "dev (B)", "Prod"]],
    ["names without a group are numbered", [["Dev", ""], ["Dev", ""], ["DEV", ""]], ["Dev", "Dev 2", "DEV 3"]],
    ["a clash left after the groups is numbered", [["Dev", "A"], ["Dev", "A"], ["Dev", ""]], ["Dev (A)", "Dev (A) 2", "Dev"]],
  ])("names: %s", (_, entries, names) => {
    const result = environmentsOf(entries.map(([name, group]) => ({ name, ...(group === "" ? {} : { group }), variables: [] })));
    expect(result.environments?.map((e) => e.name)).toEqual(names);
  });

  it.each([
    [1, "1 secret environment value was not included in the export; fill it in Environments after the import."],
    [2, "2 secret environment values were not included in the export; fill them in Environments after the import."],
  ])("warns about %i empty secret value(s)", (count, warning) => {
    const variables = Array.from({ length: count }, (_, i) => ({ key: `s${i}`, value: "", isSecret: true }));
    const result = environmentsOf([{ name: "Dev", variables: [...variables, { key: "filled", value: "x", isSecret: true }] }]);
    expect(result.warnings).toEqual([warning]);
  });

  it("keeps scope variables named like prototype keys", () => {
    const result = importCollection(
      exportText({ collection: { name: "P", settingsJson: '{"variables":{"__proto__":"a","constructor":"b"}}' } }),
    );
    const variables = readScopeSettings(result.payload.collection.settingsJson).variables;
    expect(Object.entries(variables)).toEqual([
      ["__proto__", "a"],
      ["constructor", "b"],
    ]);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });
});
