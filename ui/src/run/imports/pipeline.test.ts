// The import pipeline's steps: archives, size, the text formats by name or content, web pages,
// parsing, detection and the closing error, with the exact texts the user sees.
import { describe, expect, it } from "vitest";
import { countScripts, importFile } from "./pipeline";
import { maxImportBytes, type CollectionExport } from "./records";
import { failureOf, importCollection, importTime } from "./testing";

const ownExport = (extra: Record<string, unknown> = {}) =>
  JSON.stringify({ kind: "movrane.quelvar.collection", version: 1, collection: { name: "Orders" }, ...extra });

describe("importFile refusals", () => {
  const aliases = (n: number) => `collection:\n  name: &a Aliased\npad: [${Array(n).fill("*a").join(", ")}]\n`;
  it.each([
    ["text starting PK without bytes", "PK\u0003\u0004rest", "a.zip", "a.zip is a zip archive. Import it as a file or from a bucket, where it is read as an archive."],
    ["PK text without a file name", "PKxyz", "", "The file is a zip archive. Import it as a file or from a bucket, where it is read as an archive."],
    ["empty text", "", "e.json", "e.json is empty."],
    ["blanks and a byte-order mark only", "\uFEFF \n\t ", "", "The file is empty."],
    ["a web page", "<!DOCTYPE html><html></html>", "p.json", "This is a web page, not an export file. Use a direct download link to the file."],
    ["a web page in mixed case", "  <HtMl lang=en>", "", "This is a web page, not an export file. Use a direct download link to the file."],
    ["a page head", "<Head><title>x</title></Head>", "", "This is a web page, not an export file. Use a direct download link to the file."],
    ["a page body", "<BODY>", "", "This is a web page, not an export file. Use a direct download link to the file."],
    ["bad JSON", '{"a": ', "bad.json", "bad.json is not valid JSON or YAML: Unexpected end of JSON input"],
    ["bad YAML", "a: [\n", "bad.yaml", "bad.yaml is not valid JSON or YAML: Flow sequence in block collection must be sufficiently indented and end with a ] at line 1, column 5"],
    ["101 aliases", aliases(101), "x.yaml", "x.yaml is not valid JSON or YAML: Excessive alias count indicates a resource exhaustion attack"],
    ["a list", "[1]", "l.json", "l.json is not a Quelvar, Postman, Insomnia, Thunder Client, Hoppscotch, OpenAPI, HAR, .http or cURL export."],
    ["plain YAML text", "just words", "", "The file is not a Quelvar, Postman, Insomnia, Thunder Client, Hoppscotch, OpenAPI, HAR, .http or cURL export."],
    ["an object without a collection", '{"a":1}', "", "Import file must include collection.name."],
    ["another kind", '{"kind":"x"}', "", "Unsupported import kind: x"],
    ["a recognised format without its reader", JSON.stringify({ openapi: "3.0.0", paths: {} }), "api.json", "api.json is a OpenAPI export; OpenAPI exports cannot be imported yet."],
    ["a single Bruno file", "meta {\n  name: a\n}", "a.bru", "a.bru is a Bruno export; Bruno exports cannot be imported yet."],
  ])("%s", (_, text, fileName, message) => {
    expect(failureOf(() => importFile(text, fileName))).toBe(message);
  });

  it("reads 100 aliases: the limit is inclusive", () => {
    expect(importCollection(aliases(100), "x.yaml").payload.collection.name).toBe("Aliased");
  });

  it("sends zip bytes to the archive step, whatever the text says", () => {
    const bytes = new Uint8Array([0x50, 0x4b, 3, 4, 0, 0]);
    expect(failureOf(() => importFile(ownExport(), "c.zip", bytes))).toBe("c.zip is a zip archive; zip archives cannot be imported yet.");
    // Bytes that are not an archive leave the text to the other steps.
    expect(importFile(ownExport(), "c.json", new TextEncoder().encode(ownExport())).kind).toBe("collection");
  });
});

describe("the size limit", () => {
  // JSON padded with blanks inside the object, so trimming cannot shorten it.
  const sized = (bytes: number, filler = " ") => {
    const head = '{"kind":"movrane.quelvar.collection","collection":{"name":"Big"},"pad":"';
    const tail = '"}';
    const fillerBytes = new TextEncoder().encode(filler).length;
    const room = bytes - head.length - tail.length;
    return head + filler.repeat(Math.floor(room / fillerBytes)) + "x".repeat(room % fillerBytes) + tail;
  };

  it("takes exactly 20 MB and refuses one byte more", () => {
    expect(new TextEncoder().encode(sized(maxImportBytes)).length).toBe(20_971_520);
    expect(importCollection(sized(maxImportBytes), "big.json").payload.collection.name).toBe("Big");
    expect(failureOf(() => importFile(sized(maxImportBytes + 1), "big.json"))).toBe("big.json is larger than 20 MB.");
  });

  it("counts UTF-8 bytes, not characters", () => {
    // "é" is two bytes: the text has fewer characters than the limit but more bytes.
    const text = sized(maxImportBytes + 2, "é");
    expect(text.length).toBeLessThan(maxImportBytes);
    expect(failureOf(() => importFile(text, "big.json"))).toBe("big.json is larger than 20 MB.");
  });

  it("removes a byte-order mark before reading", () => {
    expect(importCollection(`\uFEFF${ownExport()}`, "bom.json").format).toBe("quelvar");
  });
});

describe("choosing a text format", () => {
  it.each([
    ["a .http name", "GET https://example.com/a", "requests.http", "http"],
    ["a .rest name in capitals", "GET https://example.com/a", "REQUESTS.REST", "http"],
    ["a .sh name", "curl https://example.com/a", "calls.sh", "curl"],
    ["a .curl name", "curl https://example.com/a", "calls.curl", "curl"],
    ["a pasted curl command", "# list\ncurl https://example.com/a", "", "curl"],
    ["YAML of the own format", "kind: movrane.quelvar.collection\ncollection:\n  name: Y\n", "c.yaml", "quelvar"],
  ])("%s", (_, text, fileName, format) => {
    expect(importCollection(text, fileName).format).toBe(format);
  });

  it("leaves JSON that mentions curl to the parser", () => {
    const text = ownExport({ requests: [{ name: "r", body: "\ncurl https://example.com\n" }] });
    expect(importCollection(text).format).toBe("quelvar");
  });
});

describe("the result", () => {
  it("removes repeated warnings and keeps their order", () => {
    const response = { name: "x".repeat(10), statusCode: 200, body: "é".repeat(600_000) };
    const text = ownExport({
      requests: [
        { name: "a", examples: [response] },
        { name: "a", examples: [response] },
        { name: "b", examples: [response] },
      ],
    });
    expect(importCollection(text).warnings).toEqual([
      '"a": example "xxxxxxxxxx" is larger than 1 MB and was skipped.',
      '"b": example "xxxxxxxxxx" is larger than 1 MB and was skipped.',
    ]);
  });

  it("writes the import time on foreign formats", () => {
    expect(importCollection("curl https://example.com/a").payload.exportedAt).toBe(importTime.toISOString());
  });
});

describe("countScripts", () => {
  const payload = (collection: object, folders: object[], requests: object[]): CollectionExport => ({
    kind: "movrane.quelvar.collection",
    version: 1,
    exportedAt: "",
    collection: { name: "c", description: "", settingsJson: JSON.stringify(collection) },
    folders: folders.map((settings, i) => ({ id: `f${i}`, name: "f", parentId: "", sortOrder: i, settingsJson: JSON.stringify(settings) })),
    requests: requests.map((settings) => ({
      name: "r",
      folderId: "",
      sortOrder: 0,
      method: "GET",
      protocol: "REQUEST_PROTOCOL_HTTP",
      url: "",
      body: "",
      docsMarkdown: "",
      settingsJson: JSON.stringify(settings),
    })),
  });

  it("counts distinct non-blank texts under script keys and the four named keys", () => {
    const shared = "pm.test('a')";
    expect(
      countScripts(
        payload(
          { scripts: { http: { preRequest: shared, postResponse: " " }, graphql: { beforeQuery: shared } } },
          [{ preRequest: "folder pre" }, { custom: { afterResponse: "after" } }],
          [
            { http: { scripts: { preRequest: shared, postResponse: "post", packages: ["lodash"] } } },
            { grpc: { scripts: { beforeInvoke: "invoke" } } },
            { myScript: "own key" },
            { http: { url: "not a script" } },
          ],
        ),
      ),
    ).toBe(5 + 1);
  });

  it("searches five levels deep and no deeper", () => {
    const nested = (levels: number): object => {
      let value: object = { preRequest: `at ${levels}` };
      for (let i = 1; i < levels; i += 1) value = { level: value };
      return value;
    };
    expect(countScripts(payload(nested(5), [], []))).toBe(1);
    expect(countScripts(payload(nested(6), [], []))).toBe(0);
  });

  it("reads nothing from settings that do not parse", () => {
    const broken = payload({}, [], []);
    broken.collection.settingsJson = "{not json";
    expect(countScripts(broken)).toBe(0);
  });
});
