import { describe, expect, it } from "vitest";
import { newSoapDraft } from "./drafts";
import { readRequestSettings, writeRequestSettings } from "./settings";
import {
  faultSummary,
  parseSoapFault,
  soapEnvelope,
  soapHeaders,
  soapHttpForm,
  soapNamespaces,
  switchSoapVersion,
} from "./soap";

const ns11 = "http://schemas.xmlsoap.org/soap/envelope/";
const ns12 = "http://www.w3.org/2003/05/soap-envelope";

describe("soapEnvelope", () => {
  it("writes the empty 1.1 envelope", () => {
    expect(soapEnvelope()).toBe(
      '<?xml version="1.0" encoding="utf-8"?>\n' +
        `<soap:Envelope xmlns:soap="${ns11}">\n` +
        "  <soap:Header/>\n  <soap:Body>\n    <!-- operation element -->\n  </soap:Body>\n</soap:Envelope>\n",
    );
  });

  it("adds namespaces (escaped), a header and the body", () => {
    const text = soapEnvelope("1.2", "    <m:Get/>", { namespaces: { m: 'urn:a&b<"c">' }, header: "    <m:Auth/>" });
    expect(text.split("\n")).toEqual([
      '<?xml version="1.0" encoding="utf-8"?>',
      `<soap:Envelope xmlns:soap="${ns12}" xmlns:m="urn:a&amp;b&lt;&quot;c&quot;&gt;">`,
      "  <soap:Header>",
      "    <m:Auth/>",
      "  </soap:Header>",
      "  <soap:Body>",
      "    <m:Get/>",
      "  </soap:Body>",
      "</soap:Envelope>",
      "",
    ]);
    expect(soapNamespaces).toEqual({ "1.1": ns11, "1.2": ns12 });
  });

  it("switches versions both ways", () => {
    const one = soapEnvelope("1.1");
    expect(switchSoapVersion(one, "1.2")).toBe(soapEnvelope("1.2"));
    expect(switchSoapVersion(switchSoapVersion(one, "1.2"), "1.1")).toBe(one);
    expect(switchSoapVersion(one, "1.1")).toBe(one);
  });
});

describe("soapHeaders", () => {
  it.each([
    ["1.1", "urn:a\"b", [["Content-Type", "text/xml; charset=utf-8"], ["SOAPAction", '"urn:ab"']]],
    ["1.1", "  ", [["Content-Type", "text/xml; charset=utf-8"], ["SOAPAction", '""']]],
    ["1.2", " urn:x ", [["Content-Type", 'application/soap+xml; charset=utf-8; action="urn:x"']]],
    ["1.2", "", [["Content-Type", "application/soap+xml; charset=utf-8"]]],
  ] as const)("version %s with action %j", (version, action, expected) => {
    expect(soapHeaders({ version, action, wsdlUrl: "", operation: "" }).map((h) => [h.name, h.value])).toEqual(expected);
  });
});

describe("soapHttpForm", () => {
  function soapDraft(method: string, soap: object, headers: object[]) {
    const settings = readRequestSettings(JSON.stringify({ soap, http: { headers, bodyMode: "none", rawFormat: "JSON" } }));
    return { ...newSoapDraft(), method, settingsJson: writeRequestSettings(settings) };
  }

  it("sends a GET SOAP 1.1 request as POST with the SOAP headers and no JSON type", () => {
    const draft = soapDraft("GET", { version: "1.1", action: 'urn:a"b' }, [
      { id: "j", key: " Content-Type ", value: " Application/JSON ", enabled: true },
      { id: "x", key: "X-Trace", value: "1", enabled: true },
    ]);
    const form = soapHttpForm(draft);
    const settings = readRequestSettings(form.settingsJson);
    expect(form).toMatchObject({ protocol: "HTTP", method: "POST", body: draft.body });
    expect(settings.http).toMatchObject({ bodyMode: "raw", rawFormat: "XML" });
    expect(settings.http.headers).toEqual([
      { id: "x", key: "X-Trace", value: "1", description: "", enabled: true },
      { id: "soap-content-type", key: "Content-Type", value: "text/xml; charset=utf-8", description: "Added for SOAP", enabled: true },
      { id: "soap-soapaction", key: "SOAPAction", value: '"urn:ab"', description: "Added for SOAP", enabled: true },
    ]);
  });

  it("keeps a user's own enabled header instead of adding one, but not a disabled one", () => {
    const form = soapHttpForm(
      soapDraft("PUT", { version: "1.1", action: "a" }, [
        { id: "s", key: "soapaction", value: "mine", enabled: true },
        { id: "c", key: "Content-Type", value: "text/plain", enabled: false },
      ]),
    );
    expect(form.method).toBe("PUT");
    const keys = readRequestSettings(form.settingsJson).http.headers.map((r) => [r.id, r.value]);
    expect(keys).toEqual([
      ["s", "mine"],
      ["c", "text/plain"],
      ["soap-content-type", "text/xml; charset=utf-8"],
    ]);
  });

  it("uses the 1.1 defaults when the settings have no soap section", () => {
    const form = soapHttpForm({ ...newSoapDraft(), method: "", settingsJson: "{}" });
    expect(form.method).toBe("POST");
    expect(readRequestSettings(form.settingsJson).http.headers.map((r) => r.key)).toEqual(["Content-Type", "SOAPAction"]);
  });
});

describe("parseSoapFault", () => {
  const fault11 = `<s:Envelope xmlns:s="${ns11}"><s:Body><s:Fault>
    <faultcode>s:Client</faultcode><faultstring>Bad <b>input</b></faultstring>
    <faultactor>urn:me</faultactor><detail><e>1</e><e>2</e></detail></s:Fault></s:Body></s:Envelope>`;
  const fault12 = `<env:Envelope xmlns:env="${ns12}" xmlns:m="urn:m"><env:Body><env:Fault>
    <env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>m:Bad</env:Value></env:Subcode></env:Code>
    <env:Reason><env:Text xml:lang="en">Wrong</env:Text><env:Text xml:lang="de">Falsch</env:Text></env:Reason>
    <env:Role>urn:role</env:Role><env:Detail>more</env:Detail></env:Fault></env:Body></env:Envelope>`;

  it("reads a 1.1 fault", () => {
    const fault = parseSoapFault(fault11);
    expect(fault).toEqual({ version: "1.1", code: "s:Client", reason: "Bad input", actor: "urn:me", detail: "12" });
    expect(faultSummary(fault!)).toBe("SOAP Fault s:Client: Bad input");
  });

  it("reads a 1.2 fault with subcodes", () => {
    const fault = parseSoapFault(fault12);
    expect(fault).toEqual({ version: "1.2", code: "env:Sender / m:Bad", reason: "Wrong", actor: "urn:role", detail: "more" });
    expect(faultSummary(fault!)).toBe("SOAP Fault env:Sender / m:Bad: Wrong");
  });

  it.each([
    ["no Fault word", `<s:Envelope xmlns:s="${ns11}"><s:Body/></s:Envelope>`],
    ["Fault only inside a word", `<s:Envelope xmlns:s="${ns11}"><s:Body><s:Faults/></s:Body></s:Envelope>`],
    ["not XML", "Fault <a"],
    ["another namespace", fault11.replace(ns11, "urn:other")],
    ["fault in another namespace", `<s:Envelope xmlns:s="${ns11}"><s:Body><Fault/></s:Body></s:Envelope>`],
    ["fault outside the body", `<s:Envelope xmlns:s="${ns11}"><s:Fault/></s:Envelope>`],
  ])("finds none with %s", (_, text) => {
    expect(parseSoapFault(text)).toBeNull();
  });

  it.each([
    [{ version: "1.1" as const, code: "", reason: "", actor: "", detail: "" }, "SOAP Fault"],
    [{ version: "1.1" as const, code: "", reason: "r", actor: "", detail: "" }, "SOAP Fault: r"],
    [{ version: "1.1" as const, code: "c", reason: "", actor: "", detail: "" }, "SOAP Fault c"],
  ])("summarises %j", (fault, text) => {
    expect(faultSummary(fault)).toBe(text);
  });
});
