// @vitest-environment node
// WSDL import against the static WSDL server: each fixture's operations, sample envelopes and
// warnings compared with committed golden files (UPDATE_GOLDEN=1 writes them), the root failures,
// imports breadth first and each once, the 30-document limit, files without a fetcher.
import { readFileSync, writeFileSync } from "node:fs";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { nodeSender, startScriptedPeer, type ScriptedPeer } from "../../../test/peers";
import { defaultWsdlUrl, loadWsdl } from "./load";
import { importWsdl, type WsdlImport } from "./wsdl";

interface Entry {
  method: string;
  path: string;
  headers: Record<string, string>;
}

let peer: ScriptedPeer<Entry>;
beforeAll(async () => {
  peer = await startScriptedPeer<Entry>("wsdl_peer.mjs");
});
afterAll(() => peer?.stop());
beforeEach(async () => {
  await fetch(`${peer.url}/__reset`, { method: "POST" });
});

const fixtures = new URL("../../../../../tests/peers/wsdl/", import.meta.url);
const fixtureText = (name: string) => readFileSync(new URL(name, fixtures), "utf8");
const golden = (name: string) => new URL(`./golden/${name}.json`, import.meta.url);

/** The result with the peer's address written as {{peer}}, so the files do not depend on a port. */
function portable(result: WsdlImport): WsdlImport {
  return JSON.parse(JSON.stringify(result).split(peer.url).join("{{peer}}")) as WsdlImport;
}

function matchesGolden(name: string, result: WsdlImport): void {
  const file = golden(name);
  if (process.env.UPDATE_GOLDEN === "1") writeFileSync(file, `${JSON.stringify(portable(result), null, 2)}\n`);
  expect(portable(result)).toEqual(JSON.parse(readFileSync(file, "utf8")));
}

const load = (file: string) => loadWsdl(`${peer.url}/${file}`, nodeSender);

describe("golden imports", () => {
  it.each(["orders.wsdl", "bindings.wsdl", "features.wsdl", "cycle.wsdl", "chain.wsdl"])("%s", async (file) => {
    matchesGolden(file.replace(/\.wsdl$/, ""), await load(file));
  });
});

describe("the document itself", () => {
  it.each([
    ["wsdl2.wsdl", "WSDL 2.0 is not supported yet. Use the service's WSDL 1.1 (often at ?wsdl rather than ?wsdl2)."],
    ["not-wsdl.xml", "This is not a WSDL 1.1 document (no <wsdl:definitions> root)."],
    ["broken.xml", /^This is not a valid XML document: .+ \(at character \d+\)$/],
  ])("%s is refused", async (file, message) => {
    const failure = importWsdl({ text: fixtureText(file) }).then(
      () => "no failure",
      (error: Error) => error.message,
    );
    if (typeof message === "string") expect(await failure).toBe(message);
    else expect(await failure).toMatch(message);
  });

  it("a leading byte-order mark is dropped", async () => {
    const result = await importWsdl({ text: `\uFEFF${fixtureText("bindings.wsdl")}` });
    expect(result.operations.map((o) => `${o.port}#${o.name}`)).toEqual(["CalcRpcPort#Multiply", "CalcRpcPort#Add", "CalcSoap12Port#Add", "CalcLegacy#Add"]);
  });

  it("a WSDL with only HTTP bindings has no operations", async () => {
    expect(await importWsdl({ text: fixtureText("http-only.wsdl") })).toEqual({ operations: [], warnings: [] });
  });
});

describe("imports", () => {
  it("fetches the WSDL and its imports with the WSDL Accept header, breadth first", async () => {
    await load("orders.wsdl");
    const log = await peer.log();
    expect(log.map((e) => e.path)).toEqual(["/orders.wsdl", "/orders-abstract.wsdl", "/orders.xsd", "/common.xsd"]);
    expect(new Set(log.map((e) => `${e.method} ${e.headers.accept}`))).toEqual(new Set(["GET text/xml, application/xml, application/wsdl+xml, */*"]));
  });

  it("fetches each address once, even around a cycle", async () => {
    await load("cycle.wsdl");
    expect((await peer.log()).map((e) => e.path)).toEqual(["/cycle.wsdl", "/cycle-a.xsd", "/missing.xsd", "/cycle-b.xsd"]);
  });

  it("stops at 30 documents", async () => {
    const result = await load("chain.wsdl");
    expect((await peer.log()).length).toBe(30);
    expect(result.warnings).toEqual([`Not loaded: ${peer.url}/chain/30.xsd (more than 30 documents).`]);
  });

  it("takes the siblings of a document before their imports (an in-memory fetcher)", async () => {
    const schema = (imports: string[]) =>
      `<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema">${imports.map((l) => `<xsd:import schemaLocation="${l}"/>`).join("")}</xsd:schema>`;
    const texts: Record<string, string> = { "https://s.example/a.xsd": schema(["a1.xsd"]), "https://s.example/b.xsd": schema([]), "https://s.example/a1.xsd": schema([]) };
    const asked: string[] = [];
    const main = `<definitions xmlns="http://schemas.xmlsoap.org/wsdl/"><import location="a.xsd"/><import location="b.xsd"/><import location="./a.xsd"/></definitions>`;
    await importWsdl({ text: main, url: "https://s.example/svc?wsdl" }, async (url) => (asked.push(url), texts[url]));
    expect(asked).toEqual(["https://s.example/a.xsd", "https://s.example/b.xsd", "https://s.example/a1.xsd"]);
  });

  it("a file follows no imports and says why for each", async () => {
    const result = await importWsdl({ text: fixtureText("orders.wsdl") });
    expect(result.warnings).toEqual(["Not loaded: orders-abstract.wsdl (open the WSDL from its URL to follow imports)."]);
    // Without the imported port type there is no message: the envelope has its placeholder.
    expect(result.operations[0].envelope).toContain("<!-- operation element -->");
  });

  it("a document that is not XML is reported and the rest goes on", async () => {
    const main = `<definitions xmlns="http://schemas.xmlsoap.org/wsdl/"><import location="https://s.example/bad.xsd"/></definitions>`;
    const result = await importWsdl({ text: main }, async () => "<oops");
    expect(result.warnings).toEqual([expect.stringMatching(/^Could not load https:\/\/s\.example\/bad\.xsd: This is not a valid XML document: /)]);
  });
});

describe("hostile schemas", () => {
  const wsdlWith = (schema: string, element: string) => `<wsdl:definitions xmlns:wsdl="http://schemas.xmlsoap.org/wsdl/" xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:t="urn:t" targetNamespace="urn:t">
    <wsdl:types><xsd:schema targetNamespace="urn:t">${schema}</xsd:schema></wsdl:types>
    <wsdl:message name="In"><wsdl:part name="p" element="t:${element}"/></wsdl:message>
    <wsdl:portType name="P"><wsdl:operation name="Op"><wsdl:input message="t:In"/></wsdl:operation></wsdl:portType>
    <wsdl:binding name="B" type="t:P"><soap:binding style="document"/><wsdl:operation name="Op"><wsdl:input><soap:body use="literal"/></wsdl:input></wsdl:operation></wsdl:binding>
  </wsdl:definitions>`;

  it("a wide and deep tree of types is cut at 10000 elements", async () => {
    const types = Array.from({ length: 12 }, (_, i) => {
      const children = Array.from({ length: 10 }, (_, j) => `<xsd:element name="c${j}" type="${i < 11 ? `t:T${i + 1}` : "xsd:int"}"/>`).join("");
      return `<xsd:complexType name="T${i}"><xsd:sequence>${children}</xsd:sequence></xsd:complexType>`;
    }).join("");
    const result = await importWsdl({ text: wsdlWith(`${types}<xsd:element name="Root" type="t:T0"/>`, "Root") });
    expect(result.warnings).toEqual(["The sample envelope of Op was cut at 10000 elements."]);
    expect(result.operations[0].envelope.split("\n").filter((line) => line.includes("<c")).length).toBeLessThanOrEqual(10_000);
  });

  it("thousands of nested model groups give a sample, not a stack overflow", async () => {
    const deep = `${"<xsd:sequence>".repeat(5000)}<xsd:element name="x" type="xsd:int"/>${"</xsd:sequence>".repeat(5000)}`;
    const result = await importWsdl({ text: wsdlWith(`<xsd:element name="Root"><xsd:complexType>${deep}</xsd:complexType></xsd:element>`, "Root") });
    expect(result.operations[0].envelope).toContain("<t:Root/>".replace("t:", "ns1:"));
  });

  it("a group that refers to itself stops", async () => {
    const result = await importWsdl({ text: wsdlWith(`<xsd:group name="G"><xsd:sequence><xsd:element name="a" type="xsd:int"/><xsd:group ref="t:G"/></xsd:sequence></xsd:group><xsd:element name="Root"><xsd:complexType><xsd:group ref="t:G"/></xsd:complexType></xsd:element>`, "Root") });
    expect(result.operations[0].envelope).toContain("<ns1:Root>\n      <a>0</a>\n    </ns1:Root>");
  });
});

describe("the WSDL address a request suggests", () => {
  it.each([
    ["{{base}}/svc", "{{base}}/svc?wsdl"],
    ["{{base}}/svc?x=1", "{{base}}/svc?x=1&wsdl"],
    ["{{base}}/svc?wsdl", "{{base}}/svc?wsdl"],
    ["{{base}}/svc?x=1&WSDL", "{{base}}/svc?x=1&WSDL"],
    ["{{base}}/svc?wsdl=2", "{{base}}/svc?wsdl=2"],
    ["{{base}}/svc?", "{{base}}/svc?wsdl"],
    ["https://h/svc#top", "https://h/svc?wsdl#top"],
    ["", ""],
  ])("%j gives %j", (url, wsdl) => {
    expect(defaultWsdlUrl(url)).toBe(wsdl);
  });
});
