// Sample envelopes of WSDL operations: the input message's parts as XML written from the schemas,
// with occurrence notes, the first branch of a choice, sample values of the built-in types, and
// namespace prefixes ns1, ns2 … in order of first use. Expansion stops on recursion and at depth
// 12, and a sample is cut at a fixed number of elements, so no schema can exhaust the page.
import type { XmlElement } from "../../../requests/model";
import { wsdlTexts } from "../strings";
import { child, children, key, ns, qname } from "./wsdl";

export interface SchemaInfo {
  targetNamespace: string;
  elementsQualified: boolean;
  attributesQualified: boolean;
}

export interface SchemaIndex {
  element: Map<string, XmlElement>;
  complexType: Map<string, XmlElement>;
  simpleType: Map<string, XmlElement>;
  group: Map<string, XmlElement>;
  attributeGroup: Map<string, XmlElement>;
  attribute: Map<string, XmlElement>;
  schemaOf: Map<XmlElement, SchemaInfo>;
}

export interface HeaderBinding {
  message: XmlElement | undefined;
  part: string;
  /** The header part belongs to the body's own message (and so leaves the body). */
  sameMessage: boolean;
}

export interface EnvelopeRequest {
  operation: string;
  style: string;
  bodyNamespace: string;
  /** The SOAP body's `parts` list, when given. */
  bodyParts: string | undefined;
  message: XmlElement | undefined;
  headers: readonly HeaderBinding[];
}

export interface EnvelopeSample {
  body: string;
  header: string;
  namespaces: Record<string, string>;
}

export const maxDepth = 12;
export const maxSampleElements = 10_000;
// Model groups nested in model groups add no element depth; this bounds them too.
const maxNesting = 200;
const bodyLevel = 2;

const builtinSamples: Record<string, string> = {
  boolean: "false",
  int: "0",
  integer: "0",
  long: "0",
  short: "0",
  byte: "0",
  nonNegativeInteger: "0",
  unsignedLong: "0",
  unsignedInt: "0",
  unsignedShort: "0",
  unsignedByte: "0",
  positiveInteger: "1",
  negativeInteger: "-1",
  nonPositiveInteger: "-1",
  decimal: "0.0",
  double: "0.0",
  float: "0.0",
  date: "2026-01-01",
  dateTime: "2026-01-01T00:00:00Z",
  time: "00:00:00",
  duration: "P1D",
  base64Binary: "",
  anyURI: "https://example.com/",
};

export function builtinSample(local: string): string {
  return Object.hasOwn(builtinSamples, local) ? builtinSamples[local] : "?";
}

const escapeText = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
const escapeAttribute = (text: string) => escapeText(text).replace(/"/g, "&quot;");

interface Content {
  attributes: [string, string][];
  text?: string;
  lines: string[];
}

const empty = (): Content => ({ attributes: [], lines: [] });

class Writer {
  private prefixes = new Map<string, string>();
  private elements = 0;
  private cut = false;

  constructor(
    private readonly index: SchemaIndex,
    private readonly warnings: string[],
    private readonly operation: string,
  ) {}

  namespaces(): Record<string, string> {
    return Object.fromEntries([...this.prefixes].map(([namespace, prefix]) => [prefix, namespace]));
  }

  prefixed(namespace: string, local: string): string {
    if (namespace === "") return local;
    let prefix = this.prefixes.get(namespace);
    if (prefix === undefined) {
      prefix = `ns${this.prefixes.size + 1}`;
      this.prefixes.set(namespace, prefix);
    }
    return `${prefix}:${local}`;
  }

  private info(node: XmlElement): SchemaInfo {
    for (let at: XmlElement | null = node; at !== null; at = at.parent) {
      const found = this.index.schemaOf.get(at);
      if (found) return found;
    }
    return { targetNamespace: "", elementsQualified: false, attributesQualified: false };
  }

  private pad(level: number): string {
    return "  ".repeat(level);
  }

  /** Takes one element from the budget before its content is built; false once it is spent. */
  take(): boolean {
    if (this.elements >= maxSampleElements) {
      if (!this.cut) this.warnings.push(wsdlTexts.sampleCut(this.operation, maxSampleElements));
      this.cut = true;
      return false;
    }
    this.elements++;
    return true;
  }

  /** One element written at `level`: its start and end tags around what its content gives. */
  element(tag: string, content: Content, level: number, out: string[]): void {
    const attributes = content.attributes.map(([name, value]) => ` ${name}="${escapeAttribute(value)}"`).join("");
    const pad = this.pad(level);
    if (content.lines.length > 0) {
      out.push(`${pad}<${tag}${attributes}>`, ...content.lines, `${pad}</${tag}>`);
    } else if (content.text !== undefined) {
      out.push(`${pad}<${tag}${attributes}>${escapeText(content.text)}</${tag}>`);
    } else out.push(`${pad}<${tag}${attributes}/>`);
  }

  comment(text: string, level: number, out: string[]): void {
    out.push(`${this.pad(level)}<!-- ${text} -->`);
  }

  private recursive(name: string, level: number): Content {
    const content = empty();
    this.comment(wsdlTexts.recursive(name), level + 1, content.lines);
    return content;
  }

  /** An element particle (a declaration or a reference) with its occurrence note. */
  particleElement(particle: XmlElement, level: number, depth: number, stack: readonly string[], out: string[]): void {
    let declaration = particle;
    let topLevel = particle.parent?.local === "schema";
    if (particle.attributes.ref !== undefined) {
      const ref = qname(particle, particle.attributes.ref);
      const found = this.index.element.get(key(ref.namespace, ref.local));
      if (!found) {
        this.warnings.push(wsdlTexts.elementUnknown(ref.text));
        this.occurrence(particle, level, out);
        if (this.take()) this.element(this.prefixed(ref.namespace.startsWith("?") ? "" : ref.namespace, ref.local), { attributes: [], text: "?", lines: [] }, level, out);
        return;
      }
      declaration = found;
      topLevel = true;
    }
    if (!this.occurrence(particle, level, out)) return;
    this.declaredElement(declaration, topLevel, level, depth, stack, out);
  }

  /** The occurrence note before an element; false when the element may not occur at all. */
  private occurrence(particle: XmlElement, level: number, out: string[]): boolean {
    const min = Number.parseInt(particle.attributes.minOccurs ?? "1", 10);
    const maxText = (particle.attributes.maxOccurs ?? "1").trim();
    const max = maxText === "unbounded" ? null : Number.parseInt(maxText, 10);
    const low = Number.isFinite(min) && min >= 0 ? min : 1;
    if (max === 0) return false;
    if (low === 0 && max === 1) this.comment(wsdlTexts.optional, level, out);
    else if (max === null || (Number.isFinite(max) && max > 1)) this.comment(wsdlTexts.orMore(low, max), level, out);
    return true;
  }

  /** A declared element: its name, qualified as its schema says (top-level ones always). */
  declaredElement(declaration: XmlElement, topLevel: boolean, level: number, depth: number, stack: readonly string[], out: string[]): void {
    const info = this.info(declaration);
    const local = declaration.attributes.name ?? "";
    const form = declaration.attributes.form;
    const qualified = topLevel || form === "qualified" || (form !== "unqualified" && info.elementsQualified);
    const tag = qualified ? this.prefixed(info.targetNamespace, local) : local;
    if (!this.take()) return;
    this.element(tag, this.elementContent(declaration, local, level, depth, stack), level, out);
  }

  private elementContent(declaration: XmlElement, name: string, level: number, depth: number, stack: readonly string[]): Content {
    if (declaration.attributes.type !== undefined) return this.typeContent(declaration, declaration.attributes.type, level, depth, stack);
    const complex = child(declaration, ns.xsd, "complexType");
    if (complex) return depth > maxDepth ? this.recursive(name, level) : this.complexContent(complex, level, depth, stack, 0);
    const simple = child(declaration, ns.xsd, "simpleType");
    if (simple) return { attributes: [], text: this.simpleSample(simple, []), lines: [] };
    return { attributes: [], text: "?", lines: [] };
  }

  /** The content a named type gives: a built-in sample, a simple type's value or a complex type. */
  typeContent(at: XmlElement, typeName: string, level: number, depth: number, stack: readonly string[]): Content {
    const type = qname(at, typeName);
    if (type.namespace === ns.xsd) return { attributes: [], text: builtinSample(type.local), lines: [] };
    const at_ = key(type.namespace, type.local);
    const complex = this.index.complexType.get(at_);
    if (complex) {
      if (stack.includes(at_) || depth > maxDepth) return this.recursive(type.local, level);
      return this.complexContent(complex, level, depth, [...stack, at_], 0);
    }
    const simple = this.index.simpleType.get(at_);
    if (simple) return { attributes: [], text: this.simpleSample(simple, [at_]), lines: [] };
    this.warnings.push(wsdlTexts.typeUnknown(type.text));
    return { attributes: [], text: "?", lines: [] };
  }

  /** A simple type's sample: its first enumeration value, else its base's, else its list item's. */
  simpleSample(simple: XmlElement, stack: readonly string[]): string {
    const restriction = child(simple, ns.xsd, "restriction");
    if (restriction) {
      const enumeration = child(restriction, ns.xsd, "enumeration");
      if (enumeration) return enumeration.attributes.value ?? "";
      if (restriction.attributes.base !== undefined) return this.simpleTypeSample(restriction, restriction.attributes.base, stack);
      const inner = child(restriction, ns.xsd, "simpleType");
      return inner && stack.length < maxNesting ? this.simpleSample(inner, [...stack, "inner"]) : "?";
    }
    const list = child(simple, ns.xsd, "list");
    if (list) {
      if (list.attributes.itemType !== undefined) return this.simpleTypeSample(list, list.attributes.itemType, stack);
      const inner = child(list, ns.xsd, "simpleType");
      return inner && stack.length < maxNesting ? this.simpleSample(inner, [...stack, "inner"]) : "?";
    }
    return "?";
  }

  private simpleTypeSample(at: XmlElement, typeName: string, stack: readonly string[]): string {
    const type = qname(at, typeName);
    if (type.namespace === ns.xsd) return builtinSample(type.local);
    const name = key(type.namespace, type.local);
    const simple = this.index.simpleType.get(name);
    if (simple) return stack.includes(name) ? "?" : this.simpleSample(simple, [...stack, name]);
    // A complex type with simple content also gives a value.
    if (this.index.complexType.has(name)) return "?";
    this.warnings.push(wsdlTexts.typeUnknown(type.text));
    return "?";
  }

  /** A complex type's attributes, text and child elements (written one level deeper). */
  complexContent(type: XmlElement, level: number, depth: number, stack: readonly string[], nesting: number): Content {
    const content = empty();
    if (nesting > maxNesting) return content;
    for (const part of type.children) {
      if (part.namespace !== ns.xsd) continue;
      switch (part.local) {
        case "sequence":
        case "all":
        case "choice":
        case "group":
        case "any":
          this.particle(part, level + 1, depth + 1, stack, content.lines, nesting + 1);
          break;
        case "attribute":
        case "attributeGroup":
          this.attributes(part, content.attributes, [], nesting + 1);
          break;
        case "simpleContent":
        case "complexContent":
          this.derived(part, content, level, depth, stack, nesting + 1);
          break;
        default:
          break;
      }
    }
    return content;
  }

  /** Content derived from a base type: an extension adds to the base's content. */
  private derived(part: XmlElement, content: Content, level: number, depth: number, stack: readonly string[], nesting: number): void {
    const derivation = child(part, ns.xsd, "extension") ?? child(part, ns.xsd, "restriction");
    if (!derivation) return;
    const base = derivation.attributes.base;
    if (derivation.local === "extension" && base !== undefined) {
      const baseContent = this.baseContent(derivation, base, level, depth, stack, nesting);
      content.attributes.push(...baseContent.attributes);
      content.lines.push(...baseContent.lines);
      if (baseContent.text !== undefined) content.text = baseContent.text;
    } else if (part.local === "simpleContent" && base !== undefined) {
      const enumeration = child(derivation, ns.xsd, "enumeration");
      content.text = enumeration ? (enumeration.attributes.value ?? "") : this.baseContent(derivation, base, level, depth, stack, nesting).text;
    }
    const own = this.complexContent(derivation, level, depth, stack, nesting);
    content.attributes.push(...own.attributes);
    content.lines.push(...own.lines);
  }

  private baseContent(at: XmlElement, base: string, level: number, depth: number, stack: readonly string[], nesting: number): Content {
    const type = qname(at, base);
    if (type.namespace === ns.xsd) return { attributes: [], text: builtinSample(type.local), lines: [] };
    const name = key(type.namespace, type.local);
    const complex = this.index.complexType.get(name);
    if (complex) return stack.includes(name) ? this.recursive(type.local, level) : this.complexContent(complex, level, depth, [...stack, name], nesting);
    const simple = this.index.simpleType.get(name);
    if (simple) return { attributes: [], text: this.simpleSample(simple, [name]), lines: [] };
    this.warnings.push(wsdlTexts.typeUnknown(type.text));
    return { attributes: [], text: "?", lines: [] };
  }

  /** A particle of a model group at `level`. */
  particle(part: XmlElement, level: number, depth: number, stack: readonly string[], out: string[], nesting: number): void {
    if (part.namespace !== ns.xsd || nesting > maxNesting) return;
    switch (part.local) {
      case "element":
        this.particleElement(part, level, depth, stack, out);
        return;
      case "sequence":
      case "all":
        for (const item of part.children) this.particle(item, level, depth, stack, out, nesting + 1);
        return;
      case "choice": {
        const options = part.children.filter((c) => c.namespace === ns.xsd && ["element", "group", "sequence", "choice", "any"].includes(c.local));
        if (options.length === 0) return;
        this.comment(wsdlTexts.oneOf(options.map(optionName).join(", ")), level, out);
        this.particle(options[0], level, depth, stack, out, nesting + 1);
        return;
      }
      case "group": {
        if (part.attributes.ref === undefined) return;
        const ref = qname(part, part.attributes.ref);
        const name = key(ref.namespace, ref.local);
        const group = this.index.group.get(name);
        if (!group || stack.includes(name)) return;
        for (const item of group.children) this.particle(item, level, depth, [...stack, name], out, nesting + 1);
        return;
      }
      case "any":
        this.comment(wsdlTexts.anyElement, level, out);
        return;
      default:
        return;
    }
  }

  /** Attributes of a type: declared or referenced, groups followed; prohibited ones left out. */
  attributes(part: XmlElement, out: [string, string][], stack: readonly string[], nesting: number): void {
    if (nesting > maxNesting) return;
    if (part.local === "attributeGroup") {
      if (part.attributes.ref === undefined) return;
      const ref = qname(part, part.attributes.ref);
      const name = key(ref.namespace, ref.local);
      const group = this.index.attributeGroup.get(name);
      if (!group || stack.includes(name)) return;
      for (const item of children(group, ns.xsd)) this.attributes(item, out, [...stack, name], nesting + 1);
      return;
    }
    if (part.local !== "attribute" || part.attributes.use === "prohibited") return;
    let declaration = part;
    let topLevel = false;
    if (part.attributes.ref !== undefined) {
      const ref = qname(part, part.attributes.ref);
      const found = this.index.attribute.get(key(ref.namespace, ref.local));
      if (!found) {
        out.push([this.prefixed(ref.namespace.startsWith("?") ? "" : ref.namespace, ref.local), "?"]);
        return;
      }
      declaration = found;
      topLevel = true;
    }
    const info = this.info(declaration);
    const local = declaration.attributes.name ?? "";
    const form = declaration.attributes.form;
    const qualified = topLevel || form === "qualified" || (form !== "unqualified" && info.attributesQualified);
    const name = qualified ? this.prefixed(info.targetNamespace, local) : local;
    const value =
      part.attributes.fixed ??
      part.attributes.default ??
      declaration.attributes.fixed ??
      declaration.attributes.default ??
      (declaration.attributes.type !== undefined
        ? this.simpleTypeSample(declaration, declaration.attributes.type, [])
        : child(declaration, ns.xsd, "simpleType")
          ? this.simpleSample(child(declaration, ns.xsd, "simpleType") as XmlElement, [])
          : "?");
    out.push([name, value]);
  }
}

function optionName(option: XmlElement): string {
  if (option.local === "any") return "any";
  const text = option.attributes.name ?? option.attributes.ref ?? option.local;
  const colon = text.indexOf(":");
  return colon < 0 ? text : text.slice(colon + 1);
}

/** The header, body and namespace declarations of an operation's sample envelope. */
export function sampleEnvelopeBody(request: EnvelopeRequest, index: SchemaIndex, warnings: string[]): EnvelopeSample {
  const writer = new Writer(index, warnings, request.operation);
  const parts = request.message ? children(request.message, ns.wsdl, "part") : [];

  const header: string[] = [];
  for (const binding of request.headers) {
    const part = binding.message ? children(binding.message, ns.wsdl, "part").find((p) => p.attributes.name === binding.part) : undefined;
    if (part?.attributes.element !== undefined) writer.particleElement(elementReference(part), bodyLevel, 1, [], header);
  }

  const listed = request.bodyParts?.trim().split(/\s+/).filter((p) => p !== "");
  const inHeader = new Set(request.headers.filter((h) => h.sameMessage).map((h) => h.part));
  const bodyParts = parts.filter((p) => (listed === undefined || listed.includes(p.attributes.name ?? "")) && !inHeader.has(p.attributes.name ?? ""));

  const body: string[] = [];
  const rpc = request.style === "rpc";
  const partLevel = rpc ? bodyLevel + 1 : bodyLevel;
  const inner: string[] = [];
  // The wrapper's prefix is taken before its parts', as it comes first in the envelope.
  const wrapper = rpc ? writer.prefixed(request.bodyNamespace, request.operation) : "";
  for (const part of bodyParts) {
    if (part.attributes.element !== undefined) writer.particleElement(elementReference(part), partLevel, 1, [], inner);
    else if (part.attributes.type !== undefined && writer.take()) {
      writer.element(part.attributes.name ?? "", writer.typeContent(part, part.attributes.type, partLevel, 1, []), partLevel, inner);
    }
  }
  if (rpc && writer.take()) writer.element(wrapper, { attributes: [], lines: inner }, bodyLevel, body);
  else body.push(...inner);
  return { body: body.join("\n"), header: header.join("\n"), namespaces: writer.namespaces() };
}

/** A part naming an element, read as a reference to that element (so it is followed and prefixed). */
function elementReference(part: XmlElement): XmlElement {
  return { ...part, local: "element", namespace: ns.xsd, attributes: { ref: part.attributes.element ?? "" }, children: [] };
}
