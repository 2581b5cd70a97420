// The response panel's pure body rules: view kinds, the binary test per type family and by the
// first bytes, download names, the 5,000-line cut with the filter, and the hex lines.
import { describe, expect, it } from "vitest";
import { bodyKind, downloadName, hexLines, isBinary, previewable, prettyText, shownLines } from "./body";

const text = (s: string) => new TextEncoder().encode(s);

describe("bodyKind", () => {
  it.each([
    ["application/json; charset=utf-8", "x", "json"],
    ["application/problem+json", "x", "json"],
    ["text/xml", "x", "xml"],
    ["application/soap+xml", "x", "xml"],
    ["text/html", "x", "html"],
    ["application/x-yaml", "a: 1", "yaml"],
    ["text/yml", "a: 1", "yaml"],
    ["application/javascript", "x", "javascript"],
    ["text/ecmascript", "x", "javascript"],
    ["text/markdown", "# x", "markdown"],
    ["", '{"a":1}', "json"],
    ["text/plain", " [1, 2] ", "json"],
    ["", "{not json", "raw"],
    ["", '"a string"', "raw"],
    ["", "<!doctype html><HTML><body>", "html"],
    ["", "<note><to>x</to></note>", "xml"],
    ["", "plain words", "raw"],
  ])("%s with %s is %s", (type, body, kind) => {
    expect(bodyKind(type, body)).toBe(kind);
  });
});

describe("isBinary", () => {
  it.each([
    // textual types win over any bytes
    ["text/plain", "\u0000abc", false],
    ["image/svg+xml", "<svg/>", false],
    ["application/vnd.api+json", "{}", false],
    ["application/atom+xml", "<a/>", false],
    ["application/graphql", "{ a }", false],
    ["application/x-www-form-urlencoded", "a=1", false],
    ["application/x-ndjson", "{}", false],
    ["text/csv", "a,b", false],
    // the listed binary types, whatever the bytes
    ["application/octet-stream", "plain ASCII", true],
    ["application/pdf", "%PDF", true],
    ["application/gzip", "x", true],
    ["application/x-protobuf", "x", true],
    ["application/grpc", "x", true],
    ["application/msgpack", "x", true],
    ["application/vnd.ms-excel", "x", true],
    ["application/vnd.openxmlformats-officedocument.wordprocessingml.document", "x", true],
    ["application/vnd.oasis.opendocument.text", "x", true],
    ["image/png", "x", true],
    ["image/x-icon", "x", true],
    // otherwise the first bytes decide
    ["", "\u0000after", true],
    ["application/x-unknown", "plain", false],
    ["", "héllo", false],
  ])("%s with %j is %s", (type, body, binary) => {
    expect(isBinary(type, text(body))).toBe(binary);
  });

  it("reads invalid UTF-8 in the first 4,096 bytes as binary, a sequence cut at 4,096 not", () => {
    expect(isBinary("", new Uint8Array([0x61, 0xff, 0x62]))).toBe(true);
    const cut = new Uint8Array(5000).fill(0x61);
    cut.set([0xc3, 0xa9], 4095); // "é" straddles the end of the sniffed part
    expect(isBinary("", cut)).toBe(false);
    const late = new Uint8Array(5000).fill(0x61);
    late[4500] = 0;
    expect(isBinary("", late)).toBe(false);
  });

  it("previews only the raster types up to 10 MiB", () => {
    expect(previewable("image/png", 10 * 1024 * 1024)).toBe(true);
    expect(previewable("image/png", 10 * 1024 * 1024 + 1)).toBe(false);
    expect(previewable("image/svg+xml", 10)).toBe(false);
  });
});

describe("downloadName", () => {
  it.each([
    ["http://h/files/report", "application/gzip", "report.gz"],
    ["http://h/files/report", "application/x-gzip", "report.gz"],
    ["http://h/a/data", "application/octet-stream", "data.bin"],
    ["http://h/a/photo", "image/jpeg", "photo.jpg"],
    ["http://h/doc.pdf", "application/pdf", "doc.pdf"],
    ["http://h/x", "application/vnd.ms-excel", "x.vndmsexcel"],
    ["http://h/", "application/zip", "response.zip"],
    ["http://h", "", "response"],
    ["http://h/my%20file%3F*", "image/png", "my_file__.png"],
    ["http://h/..", "", "response"],
  ])("%s as %s is %s", (url, type, name) => {
    expect(downloadName(url, type)).toBe(name);
  });

  it("cuts the name at 120 characters before the extension", () => {
    const name = downloadName(`http://h/${"a".repeat(300)}`, "image/png");
    expect(name).toBe(`${"a".repeat(120)}.png`);
  });
});

describe("shown lines", () => {
  const many = Array.from({ length: 5003 }, (_, i) => `line ${i + 1}`).join("\n");

  it("cuts at 5,000 lines and counts the rest", () => {
    const shown = shownLines(many, "");
    expect(shown.text.split("\n")).toHaveLength(5000);
    expect(shown.text.endsWith("line 5000")).toBe(true);
    expect(shown.more).toBe(3);
    expect(shownLines("a\nb", "")).toEqual({ text: "a\nb", more: 0, noMatch: false });
  });

  it("filters lines in any case and says when none match", () => {
    expect(shownLines(prettyText("json", '{"Name":"a","other":1}'), "name")).toEqual({ text: '  "Name": "a",', more: 0, noMatch: false });
    expect(shownLines("a\nb", "zzz")).toEqual({ text: "", more: 0, noMatch: true });
  });

  it("indents JSON and leaves what does not parse as it came", () => {
    expect(prettyText("json", '{"a":[1]}')).toBe('{\n  "a": [\n    1\n  ]\n}');
    expect(prettyText("json", "{broken")).toBe("{broken");
    expect(prettyText("xml", '{"a":1}')).toBe('{"a":1}');
  });
});

describe("hexLines", () => {
  it("writes 16 bytes a line with the offset and printable ASCII", () => {
    const bytes = new Uint8Array([...text("Hello, world!!!!"), 0, 0x7f, 0x41]);
    expect(hexLines(bytes).split("\n")).toEqual([
      "00000000  48 65 6c 6c 6f 2c 20 77 6f 72 6c 64 21 21 21 21  Hello, world!!!!",
      "00000010  00 7f 41                                         ..A",
    ]);
  });

  it("stops at the first 64 KiB", () => {
    expect(hexLines(new Uint8Array(70_000)).split("\n")).toHaveLength(4096);
  });
});
