// WSDL 1.1 import: the document and what it imports (breadth first, each address once, at most 30
// documents), an index of the schemas' declarations and of the WSDL parts by qualified name, and
// the SOAP operations of every service port and unused binding with a sample envelope each. Pure:
// the fetcher is passed in (none for a file), and the XML is read by the model's own reader.
import { readXml, elementText, soapEnvelope, XmlError, type XmlElement } from "../../../requests/model";
import { wsdlTexts } from "../strings";
import { sampleEnvelopeBody, type SchemaIndex } from "./samples";

export const ns = {
  wsdl: "http://schemas.xmlsoap.org/wsdl/",
  wsdl2: "http://www.w3.org/ns/wsdl",
  soap11: "http://schemas.xmlsoap.org/wsdl/soap/",
  soap12: "http://schemas.xmlsoap.org/wsdl/soap12/",
  xsd: "http://www.w3.org/2001/XMLSchema",
} as const;

export const maxDocuments = 30;

export type SoapVersionText = "1.1" | "1.2";

export interface WsdlOperation {
  name: string;
  service: string;
  port: string;
  binding: string;
  version: SoapVersionText;
  soapAction: string;
  style: string;
  endpoint: string;
  documentation: string;
  envelope: string;
}

export interface WsdlImport {
  operations: WsdlOperation[];
  warnings: string[];
}

/** Gives the text at an absolute address, or fails with the reason. */
export type WsdlFetcher = (url: string) => Promise<string>;

export interface WsdlSource {
  text: string;
  /** Where the text came from; imports are resolved against it. */
  url?: string;
}

interface Document {
  url: string;
  root: XmlElement;
  /** The target namespace an included schema without one takes from the schema including it. */
  chameleon?: string;
}

export function parseXml(text: string): XmlElement {
  try {
    return readXml(text.replace(/^\uFEFF/, ""));
  } catch (error) {
    const reason = error instanceof XmlError || error instanceof Error ? error.message : String(error);
    throw new Error(wsdlTexts.notXml(reason));
  }
}

/** The namespace a prefix stands for at `element` ("" prefix: the default namespace). */
export function namespaceOf(element: XmlElement | null, prefix: string): string | undefined {
  const attribute = prefix === "" ? "xmlns" : `xmlns:${prefix}`;
  for (let at = element; at !== null; at = at.parent) {
    if (Object.hasOwn(at.attributes, attribute)) return at.attributes[attribute];
  }
  return prefix === "xml" ? "http://www.w3.org/XML/1998/namespace" : prefix === "" ? "" : undefined;
}

export interface QName {
  namespace: string;
  local: string;
  /** As written, for messages. */
  text: string;
}

/** A QName attribute value read where it is written; an unknown prefix keeps the prefix as namespace. */
export function qname(element: XmlElement, value: string): QName {
  const text = value.trim();
  const colon = text.indexOf(":");
  const prefix = colon < 0 ? "" : text.slice(0, colon);
  const local = colon < 0 ? text : text.slice(colon + 1);
  return { namespace: namespaceOf(element, prefix) ?? `?${prefix}`, local, text };
}

export const key = (namespace: string, local: string): string => `{${namespace}}${local}`;

export function children(element: XmlElement, namespace: string, local?: string): XmlElement[] {
  return element.children.filter((c) => c.namespace === namespace && (local === undefined || c.local === local));
}

export function child(element: XmlElement, namespace: string, local: string): XmlElement | undefined {
  return element.children.find((c) => c.namespace === namespace && c.local === local);
}

/** Every element of the document in document order (iterative, so depth does not matter). */
function descendants(root: XmlElement): XmlElement[] {
  const out: XmlElement[] = [];
  const stack = [root];
  while (stack.length > 0) {
    const next = stack.pop() as XmlElement;
    out.push(next);
    for (let i = next.children.length - 1; i >= 0; i--) stack.push(next.children[i]);
  }
  return out;
}

function resolveUrl(location: string, base: string): string {
  try {
    return new URL(location, base === "" ? undefined : base).href;
  } catch {
    return location;
  }
}

/** The imports of a document in order: WSDL imports and schema imports, includes and redefines. */
function importsOf(doc: Document): { url: string; chameleon?: string }[] {
  const found: { url: string; chameleon?: string }[] = [];
  for (const element of descendants(doc.root)) {
    let location = "";
    let chameleon: string | undefined;
    if (element.namespace === ns.wsdl && element.local === "import") location = element.attributes.location ?? "";
    else if (element.namespace === ns.xsd && (element.local === "import" || element.local === "include" || element.local === "redefine")) {
      location = element.attributes.schemaLocation ?? "";
      if (element.local !== "import") chameleon = schemaNamespace(element.parent, doc);
    }
    if (location.trim() !== "") found.push({ url: resolveUrl(location.trim(), doc.url), chameleon });
  }
  return found;
}

function schemaNamespace(schema: XmlElement | null, doc: Document): string {
  if (schema === null) return "";
  return schema.attributes.targetNamespace ?? (schema === doc.root ? (doc.chameleon ?? "") : "");
}

async function loadDocuments(main: Document, fetcher: WsdlFetcher | undefined, warnings: string[]): Promise<Document[]> {
  const documents = [main];
  const seen = new Set<string>([main.url]);
  for (let at = 0; at < documents.length; at++) {
    for (const next of importsOf(documents[at])) {
      if (seen.has(next.url)) continue;
      seen.add(next.url);
      if (documents.length >= maxDocuments) {
        warnings.push(wsdlTexts.tooMany(next.url));
        continue;
      }
      if (fetcher === undefined) {
        warnings.push(wsdlTexts.noFetcher(next.url));
        continue;
      }
      try {
        const text = await fetcher(next.url);
        documents.push({ url: next.url, root: parseXml(text), chameleon: next.chameleon });
      } catch (error) {
        warnings.push(wsdlTexts.couldNotLoad(next.url, error instanceof Error ? error.message : String(error)));
      }
    }
  }
  return documents;
}

/** The schemas of a document: the document itself when it is one, and those in its WSDL types. */
function schemasOf(doc: Document): XmlElement[] {
  if (doc.root.namespace === ns.xsd && doc.root.local === "schema") return [doc.root];
  const types = children(doc.root, ns.wsdl, "types");
  return types.flatMap((t) => children(t, ns.xsd, "schema"));
}

const declarationKinds = ["element", "complexType", "simpleType", "group", "attributeGroup", "attribute"] as const;

function buildIndex(documents: readonly Document[]): SchemaIndex {
  const index: SchemaIndex = { element: new Map(), complexType: new Map(), simpleType: new Map(), group: new Map(), attributeGroup: new Map(), attribute: new Map(), schemaOf: new Map() };
  for (const doc of documents) {
    for (const schema of schemasOf(doc)) {
      const info = {
        targetNamespace: schemaNamespace(schema, doc),
        elementsQualified: schema.attributes.elementFormDefault === "qualified",
        attributesQualified: schema.attributes.attributeFormDefault === "qualified",
      };
      index.schemaOf.set(schema, info);
      const tops = [...schema.children, ...children(schema, ns.xsd, "redefine").flatMap((r) => r.children)];
      for (const declaration of tops) {
        if (declaration.namespace !== ns.xsd) continue;
        const kind = declarationKinds.find((k) => k === declaration.local);
        const name = declaration.attributes.name;
        if (kind === undefined || name === undefined) continue;
        const map = index[kind];
        const at = key(info.targetNamespace, name);
        // A redefinition replaces the original; otherwise the first declaration stands.
        if (!map.has(at) || declaration.parent?.local === "redefine") map.set(at, declaration);
      }
    }
  }
  return index;
}

interface WsdlIndex {
  messages: Map<string, XmlElement>;
  portTypes: Map<string, XmlElement>;
  bindings: Map<string, XmlElement>;
  services: XmlElement[];
}

function wsdlIndex(documents: readonly Document[]): WsdlIndex {
  const index: WsdlIndex = { messages: new Map(), portTypes: new Map(), bindings: new Map(), services: [] };
  for (const doc of documents) {
    if (doc.root.namespace !== ns.wsdl || doc.root.local !== "definitions") continue;
    const target = doc.root.attributes.targetNamespace ?? "";
    for (const element of children(doc.root, ns.wsdl)) {
      const name = element.attributes.name ?? "";
      if (element.local === "message") index.messages.set(key(target, name), element);
      else if (element.local === "portType") index.portTypes.set(key(target, name), element);
      else if (element.local === "binding") index.bindings.set(key(target, name), element);
      else if (element.local === "service") index.services.push(element);
    }
  }
  return index;
}

function soapElement(element: XmlElement, local: string): { element: XmlElement; version: SoapVersionText } | undefined {
  const v11 = child(element, ns.soap11, local);
  if (v11) return { element: v11, version: "1.1" };
  const v12 = child(element, ns.soap12, local);
  return v12 ? { element: v12, version: "1.2" } : undefined;
}

function lookup(map: Map<string, XmlElement>, at: XmlElement, value: string | undefined): XmlElement | undefined {
  if (value === undefined) return undefined;
  const name = qname(at, value);
  return map.get(key(name.namespace, name.local));
}

function documentation(element: XmlElement | undefined): string {
  const doc = element ? child(element, ns.wsdl, "documentation") : undefined;
  return doc ? elementText(doc).replace(/\s+/g, " ").trim() : "";
}

interface Place {
  service: string;
  port: string;
  endpoint: string;
}

function bindingOperations(binding: XmlElement, place: Place, wsdl: WsdlIndex, schemas: SchemaIndex, warnings: string[]): WsdlOperation[] {
  const soapBinding = soapElement(binding, "binding");
  if (!soapBinding) return [];
  const version = soapBinding.version;
  const bindingStyle = soapBinding.element.attributes.style ?? "document";
  const portType = lookup(wsdl.portTypes, binding, binding.attributes.type);
  return children(binding, ns.wsdl, "operation").map((operation) => {
    const name = operation.attributes.name ?? "";
    const soapOperation = soapElement(operation, "operation")?.element;
    const style = soapOperation?.attributes.style ?? bindingStyle;
    const abstract = portType ? children(portType, ns.wsdl, "operation").find((o) => o.attributes.name === name) : undefined;
    const abstractInput = abstract ? child(abstract, ns.wsdl, "input") : undefined;
    const message = abstractInput ? lookup(wsdl.messages, abstractInput, abstractInput.attributes.message) : undefined;
    const input = child(operation, ns.wsdl, "input");
    const body = input ? soapElement(input, "body")?.element : undefined;
    const headers = input ? [...children(input, ns.soap11, "header"), ...children(input, ns.soap12, "header")] : [];
    const sample = sampleEnvelopeBody(
      {
        operation: name,
        style,
        bodyNamespace: body?.attributes.namespace ?? "",
        bodyParts: body?.attributes.parts,
        message,
        headers: headers.map((h) => ({ message: lookup(wsdl.messages, h, h.attributes.message), part: h.attributes.part ?? "", sameMessage: message !== undefined && lookup(wsdl.messages, h, h.attributes.message) === message })),
      },
      schemas,
      warnings,
    );
    return {
      name,
      service: place.service,
      port: place.port,
      binding: binding.attributes.name ?? "",
      version,
      soapAction: soapOperation?.attributes.soapAction ?? "",
      style,
      endpoint: place.endpoint,
      documentation: documentation(abstract),
      envelope: soapEnvelope(version, sample.body, { namespaces: sample.namespaces, header: sample.header }),
    };
  });
}

/** Reads a WSDL 1.1 document with its imports. Root failures throw their sentence. */
export async function importWsdl(source: WsdlSource, fetcher?: WsdlFetcher): Promise<WsdlImport> {
  const root = parseXml(source.text);
  if (root.namespace === ns.wsdl2) throw new Error(wsdlTexts.wsdl2);
  if (root.namespace !== ns.wsdl || root.local !== "definitions") throw new Error(wsdlTexts.notWsdl);
  const warnings: string[] = [];
  const documents = await loadDocuments({ url: source.url ?? "", root }, fetcher, warnings);
  const schemas = buildIndex(documents);
  const wsdl = wsdlIndex(documents);
  const operations: WsdlOperation[] = [];
  const used = new Set<XmlElement>();
  for (const service of wsdl.services) {
    for (const port of children(service, ns.wsdl, "port")) {
      const portName = port.attributes.name ?? "";
      const binding = lookup(wsdl.bindings, port, port.attributes.binding);
      if (!binding) {
        warnings.push(wsdlTexts.bindingNotFound(portName, port.attributes.binding ?? ""));
        continue;
      }
      used.add(binding);
      const endpoint = soapElement(port, "address")?.element.attributes.location ?? "";
      operations.push(...bindingOperations(binding, { service: service.attributes.name ?? "", port: portName, endpoint }, wsdl, schemas, warnings));
    }
  }
  for (const binding of wsdl.bindings.values()) {
    if (used.has(binding)) continue;
    // A binding no port uses is still listed, under its own name.
    operations.push(...bindingOperations(binding, { service: "", port: binding.attributes.name ?? "", endpoint: "" }, wsdl, schemas, warnings));
  }
  return { operations, warnings: [...new Set(warnings)] };
}
