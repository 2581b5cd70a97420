import { describe, expect, it } from "vitest";
import { create } from "@bufbuild/protobuf";
import { Code, ConnectError, createClient, createRouterTransport } from "@connectrpc/connect";
import { QuelvarService, RequestExampleSchema, type RequestExample } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { exampleFromResponse, isExampleTooLarge, normalizeExamples, saveExamples, type ExampleInput } from "./examples";

describe("normalizeExamples", () => {
  it("keeps the first twenty with one warning", () => {
    const warnings: string[] = [];
    const list = Array.from({ length: 21 }, (_, i) => ({ name: `e${i}`, statusCode: 200 }));
    const kept = normalizeExamples(list, "Postman", warnings);
    expect(kept.map((e) => e.name)).toEqual(list.slice(0, 20).map((e) => e.name));
    expect(warnings).toEqual(["Postman: only the first 20 example responses were kept."]);
    expect(normalizeExamples(list.slice(0, 20), "x", [])).toHaveLength(20);
  });

  it("keeps a body of exactly 1 MiB and skips one byte more", () => {
    const exact = "a".repeat(1_048_576);
    const warnings: string[] = [];
    const kept = normalizeExamples([{ name: "ok", body: exact }, { name: " big ", body: exact + "b" }, { body: "é".repeat(524_289) }], "HAR", warnings);
    expect(kept.map((e) => e.name)).toEqual(["ok"]);
    expect(warnings).toEqual([
      'HAR: example "big" is larger than 1 MB and was skipped.',
      'HAR: example "200 response" is larger than 1 MB and was skipped.',
    ]);
    expect(isExampleTooLarge(exact)).toBe(false);
    expect(isExampleTooLarge("é".repeat(524_288) + "a")).toBe(true);
  });

  it.each<[ExampleInput, object]>([
    [{ statusCode: 404 }, { name: "404 response", statusCode: 404 }],
    [{ statusCode: 99 }, { name: "200 response", statusCode: 200 }],
    [{ statusCode: 600, name: "  " }, { name: "200 response", statusCode: 200 }],
    [{ statusCode: 201.5 }, { statusCode: 200 }],
    [{ statusCode: "404" }, { statusCode: 200 }],
    [{ name: "n".repeat(250) }, { name: "n".repeat(200) }],
    [{ body: 5 }, { body: "" }],
  ])("normalises %j", (input, expected) => {
    expect(normalizeExamples([input], "s", [])[0]).toMatchObject(expected);
  });

  it("cleans headers and keeps one default", () => {
    const kept = normalizeExamples(
      [
        {
          isDefault: true,
          headers: [
            { name: " Content-Type ", value: "text/plain" },
            { name: "Bad Name", value: "x" },
            { name: "", value: "x" },
            { name: "X-Multi", value: "a\r\n\r\nb\nc" },
            "junk",
            { name: "X-Num", value: 3 },
          ],
        },
        { isDefault: true },
        { isDefault: "yes" },
      ],
      "s",
      [],
    );
    expect(kept[0].headers).toEqual([
      { name: "Content-Type", value: "text/plain" },
      { name: "X-Multi", value: "a b c" },
      { name: "X-Num", value: "" },
    ]);
    expect(kept.map((e) => e.isDefault)).toEqual([true, false, false]);
  });
});

describe("exampleFromResponse", () => {
  const headers = [
    { name: "Content-Type", value: "application/json" },
    { name: " Set-Cookie ", value: "a=1" },
    { name: "content-length", value: "2" },
    { name: "Date", value: "now" },
    { name: "Alt-Svc", value: "h3" },
    { name: " ", value: "blank" },
    { name: "X-Keep", value: "1" },
  ];

  it.each([
    ["  Mine  ", "Mine"],
    ["", "201 Created"],
  ])("names it %j as %j and drops transfer headers", (name, expected) => {
    const example = exampleFromResponse({ status: "201 Created", statusCode: 201, headers, body: new TextEncoder().encode("{}") }, name);
    expect(example).toEqual({
      name: expected,
      statusCode: 201,
      headers: [
        { name: "Content-Type", value: "application/json" },
        { name: "X-Keep", value: "1" },
      ],
      body: "{}",
      isDefault: false,
    });
  });

  it("falls back to the status code and cuts long names", () => {
    expect(exampleFromResponse({ status: "", statusCode: 204, headers: [], body: "" }).name).toBe("204");
    expect(exampleFromResponse({ status: "", statusCode: 200, headers: [], body: "" }, "x".repeat(300)).name).toHaveLength(200);
  });
});

describe("saveExamples", () => {
  function server(fail?: number) {
    const received: RequestExample[] = [];
    const transport = createRouterTransport(({ service }) => {
      service(QuelvarService, {
        saveRequestExample(req) {
          if (received.length === fail) throw new ConnectError("quota reached", Code.ResourceExhausted);
          const example = req.example ?? create(RequestExampleSchema);
          received.push(example);
          return { example: { ...example, id: `ex-${received.length}` } };
        },
      });
    });
    return { received, client: createClient(QuelvarService, transport) };
  }

  it("sends one SaveRequestExample per example in order with its position", async () => {
    const { received, client } = server();
    const list = normalizeExamples(
      [
        { name: "ok", statusCode: 200, body: "{}", isDefault: true, headers: [{ name: "A", value: "1" }] },
        { name: "missing", statusCode: 404 },
      ],
      "s",
      [],
    );
    const saved = await saveExamples(client, "req-1", list);
    expect(received.map((e) => [e.requestId, e.name, e.statusCode, e.body, e.isDefault, e.sortOrder])).toEqual([
      ["req-1", "ok", 200, "{}", true, 0],
      ["req-1", "missing", 404, "", false, 1],
    ]);
    expect(received[0].headers.map((h) => [h.name, h.value])).toEqual([["A", "1"]]);
    expect(saved.map((e) => e.id)).toEqual(["ex-1", "ex-2"]);
  });

  it("stops at the server's refusal and passes it on", async () => {
    const { received, client } = server(1);
    const list = normalizeExamples([{ name: "a" }, { name: "b" }, { name: "c" }], "s", []);
    await expect(saveExamples(client, "r", list)).rejects.toThrow("quota reached");
    expect(received.map((e) => e.name)).toEqual(["a"]);
  });
});
