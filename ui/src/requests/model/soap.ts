// SOAP: envelopes, the version switch, the headers a SOAP request needs, the HTTP form every sender
// uses before a SOAP request goes out, and faults read from an answer.
import type { RequestDraft } from "./drafts";
import { defaultSoapSettings, readRequestSettings, writeRequestSettings, type SoapSettings } from "./settings";
import { readXml, elementText, type XmlElement } from "./xml";

export const soapNamespaces = {
  "1.1": "http://schemas.xmlsoap.org/soap/envelope/",
  "1.2": "http://www.w3.org/2003/05/soap-envelope",
} as const;

export type SoapVersion = keyof typeof soapNamespaces;

export interface SoapEnvelopeOptions {
  /** Extra namespace declarations of the envelope, prefix to URI. */
  namespaces?: Record<string, string>;
  header?: string;
}

function escapeAttribute(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

export function soapEnvelope(version: SoapVersion = "1.1", bodyXml = "", options: SoapEnvelopeOptions = {}): string {
  const extra = Object.entries(options.namespaces ?? {})
    .map(([prefix, uri]) => ` xmlns:${prefix}="${escapeAttribute(uri)}"`)
    .join("");
  const header = options.header ?? "";
  const lines = [
    '<?xml version="1.0" encoding="utf-8"?>',
    `<soap:Envelope xmlns:soap="${soapNamespaces[version]}"${extra}>`,
    ...(header.trim() === "" ? ["  <soap:Header/>"] : ["  <soap:Header>", header, "  </soap:Header>"]),
    "  <soap:Body>",
    bodyXml.trim() === "" ? "    <!-- operation element -->" : bodyXml,
    "  </soap:Body>",
    "</soap:Envelope>",
  ];
  return lines.join("\n") + "\n";
}

export function switchSoapVersion(text: string, version: SoapVersion): string {
  const other = version === "1.1" ? soapNamespaces["1.2"] : soapNamespaces["1.1"];
  return text.split(other).join(soapNamespaces[version]);
}

export interface SoapHeader {
  name: string;
  value: string;
}

export function soapHeaders(soap: SoapSettings = defaultSoapSettings()): SoapHeader[] {
  const action = soap.action.trim().replace(/"/g, "");
  if (soap.version === "1.2") {
    const value = "application/soap+xml; charset=utf-8" + (action === "" ? "" : `; action="${action}"`);
    return [{ name: "Content-Type", value }];
  }
  return [
    { name: "Content-Type", value: "text/xml; charset=utf-8" },
    { name: "SOAPAction", value: `"${action}"` },
  ];
}

/** The HTTP request a SOAP draft is sent as. */
export function soapHttpForm(draft: RequestDraft): RequestDraft {
  const settings = readRequestSettings(draft.settingsJson);
  const soap = settings.soap ?? defaultSoapSettings();
  const rows = settings.http.headers.filter(
    (row) => !(row.key.trim().toLowerCase() === "content-type" && row.value.trim().toLowerCase() === "application/json"),
  );
  const present = new Set(
    rows.filter((row) => row.enabled && row.key.trim() !== "").map((row) => row.key.trim().toLowerCase()),
  );
  for (const header of soapHeaders(soap)) {
    const lower = header.name.toLowerCase();
    if (present.has(lower)) continue;
    rows.push({ id: `soap-${lower}`, key: header.name, value: header.value, description: "Added for SOAP", enabled: true });
  }
  settings.http.headers = rows;
  settings.http.bodyMode = "raw";
  settings.http.rawFormat = "XML";
  const method = draft.method.trim();
  return {
    ...draft,
    protocol: "HTTP",
    method: method !== "" && method.toUpperCase() !== "GET" ? draft.method : "POST",
    settingsJson: writeRequestSettings(settings),
  };
}

export interface SoapFault {
  version: SoapVersion;
  code: string;
  reason: string;
  actor: string;
  detail: string;
}

function child(element: XmlElement | undefined, local: string, namespace?: string): XmlElement | undefined {
  return element?.children.find((c) => c.local === local && (namespace === undefined || c.namespace === namespace));
}

function textOf(element: XmlElement | undefined): string {
  return element === undefined ? "" : elementText(element);
}

/** The fault of a SOAP answer, or null when the text holds none. */
export function parseSoapFault(text: string): SoapFault | null {
  if (!/Fault\b/.test(text)) return null;
  let root: XmlElement;
  try {
    root = readXml(text);
  } catch {
    return null;
  }
  const version = (Object.keys(soapNamespaces) as SoapVersion[]).find((v) => soapNamespaces[v] === root.namespace);
  if (version === undefined || root.local !== "Envelope") return null;
  const fault = child(child(root, "Body", root.namespace), "Fault", root.namespace);
  if (fault === undefined) return null;
  if (version === "1.1") {
    return {
      version,
      code: textOf(child(fault, "faultcode")),
      reason: textOf(child(fault, "faultstring")),
      actor: textOf(child(fault, "faultactor")),
      detail: textOf(child(fault, "detail")),
    };
  }
  const codes: string[] = [];
  for (let code = child(fault, "Code"); code !== undefined; code = child(code, "Subcode")) {
    const value = textOf(child(code, "Value"));
    if (value !== "") codes.push(value);
  }
  return {
    version,
    code: codes.join(" / "),
    reason: textOf(child(child(fault, "Reason"), "Text")),
    actor: textOf(child(fault, "Role")),
    detail: textOf(child(fault, "Detail")),
  };
}

export function faultSummary(fault: SoapFault): string {
  return "SOAP Fault" + (fault.code !== "" ? ` ${fault.code}` : "") + (fault.reason !== "" ? `: ${fault.reason}` : "");
}
