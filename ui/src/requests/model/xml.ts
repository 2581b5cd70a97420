// A small namespace-aware XML reader for SOAP answers, WSDL files and pretty printing. Both the
// reader and the printer loop over the text with an explicit stack, so a deeply nested document
// gives a result or an error, never a stack overflow.

export interface XmlElement {
  name: string;
  prefix: string;
  local: string;
  namespace: string;
  attributes: Record<string, string>;
  children: XmlElement[];
  text: string;
  parent: XmlElement | null;
}

export const xmlNamespace = "http://www.w3.org/XML/1998/namespace";

const maxNameLength = 512;

export class XmlError extends Error {
  constructor(
    reason: string,
    readonly position: number,
  ) {
    super(`${reason} (at character ${position})`);
    this.name = "XmlError";
  }
}

const namedEntities: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };

export function decodeEntities(text: string): string {
  if (!text.includes("&")) return text;
  return text.replace(/&(#[xX][0-9a-fA-F]+|#[0-9]+|[A-Za-z][A-Za-z0-9]*);/g, (whole, body: string) => {
    if (body[0] !== "#") return Object.hasOwn(namedEntities, body) ? namedEntities[body] : whole;
    const hex = body[1] === "x" || body[1] === "X";
    const code = Number.parseInt(body.slice(hex ? 2 : 1), hex ? 16 : 10);
    return code >= 1 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
  });
}

function isBlank(char: string): boolean {
  return char === " " || char === "\t" || char === "\n" || char === "\r";
}

function isNameChar(char: string): boolean {
  return char !== "" && !isBlank(char) && char !== "/" && char !== ">" && char !== "=";
}

/** The end of a declaration starting at `start` ("<!"): its closing ">" outside brackets and quotes. */
function declarationEnd(text: string, start: number): number {
  let depth = 0;
  let quote = "";
  for (let i = start + 2; i < text.length; i++) {
    const char = text[i];
    if (quote !== "") {
      if (char === quote) quote = "";
    } else if (char === '"' || char === "'") quote = char;
    else if (char === "[") depth++;
    else if (char === "]") depth = Math.max(0, depth - 1);
    else if (char === ">" && depth === 0) return i;
  }
  return -1;
}

/** Comments, CDATA, processing instructions and declarations: their kind and end (after the last
 *  character), or an error. Shared by the reader and the printer. */
function specialEnd(text: string, at: number): { kind: "comment" | "cdata" | "pi" | "declaration"; end: number } | null {
  if (text.startsWith("<!--", at)) {
    const close = text.indexOf("-->", at + 4);
    if (close < 0) throw new XmlError("Unclosed comment", at);
    return { kind: "comment", end: close + 3 };
  }
  if (text.startsWith("<![CDATA[", at)) {
    const close = text.indexOf("]]>", at + 9);
    if (close < 0) throw new XmlError("Unclosed CDATA section", at);
    return { kind: "cdata", end: close + 3 };
  }
  if (text.startsWith("<?", at)) {
    const close = text.indexOf("?>", at + 2);
    if (close < 0) throw new XmlError("Unclosed processing instruction", at);
    return { kind: "pi", end: close + 2 };
  }
  if (text.startsWith("<!", at)) {
    const close = declarationEnd(text, at);
    if (close < 0) throw new XmlError("Unclosed declaration", at);
    return { kind: "declaration", end: close + 1 };
  }
  return null;
}

function readName(text: string, at: number): string {
  let end = at;
  while (end < text.length && end - at <= maxNameLength && isNameChar(text[end])) end++;
  return text.slice(at, end);
}

function skipBlanks(text: string, at: number): number {
  while (at < text.length && isBlank(text[at])) at++;
  return at;
}

interface StartTag {
  name: string;
  attributes: Record<string, string>;
  selfClosing: boolean;
  end: number;
}

function readStartTag(text: string, at: number): StartTag {
  const name = readName(text, at + 1);
  if (name === "" || name.length > maxNameLength) throw new XmlError("Expected an element name", at);
  const attributes: Record<string, string> = {};
  let i = at + 1 + name.length;
  for (;;) {
    i = skipBlanks(text, i);
    if (i >= text.length) throw new XmlError(`Unclosed <${name}>`, at);
    if (text[i] === ">") return { name, attributes, selfClosing: false, end: i + 1 };
    if (text.startsWith("/>", i)) return { name, attributes, selfClosing: true, end: i + 2 };
    const attribute = readName(text, i);
    if (attribute === "" || attribute.length > maxNameLength) throw new XmlError(`Bad attribute in <${name}>`, i);
    const attributeAt = i;
    i = skipBlanks(text, i + attribute.length);
    if (text[i] !== "=") throw new XmlError(`Attribute ${attribute} in <${name}> has no value`, attributeAt);
    i = skipBlanks(text, i + 1);
    const quote = text[i];
    if (quote !== '"' && quote !== "'") throw new XmlError(`Attribute ${attribute} in <${name}> is not quoted`, attributeAt);
    const close = text.indexOf(quote, i + 1);
    if (close < 0) throw new XmlError(`Unclosed attribute ${attribute} in <${name}>`, attributeAt);
    attributes[attribute] = decodeEntities(text.slice(i + 1, close));
    i = close + 1;
  }
}

interface EndTag {
  name: string;
  end: number;
}

function readEndTag(text: string, at: number): EndTag {
  const name = readName(text, at + 2);
  const close = skipBlanks(text, at + 2 + name.length);
  if (text[close] !== ">") throw new XmlError("Unclosed end tag", at);
  return { name, end: close + 1 };
}

function splitName(name: string): { prefix: string; local: string } {
  const colon = name.indexOf(":");
  return colon < 0 ? { prefix: "", local: name } : { prefix: name.slice(0, colon), local: name.slice(colon + 1) };
}

interface OpenElement {
  element: XmlElement;
  namespaces: Map<string, string>;
  text: string[];
  at: number;
}

/** Reads a whole document; throws `XmlError` whose message ends in " (at character N)". */
export function readXml(text: string): XmlElement {
  let root: XmlElement | null = null;
  const stack: OpenElement[] = [];
  const top = new Map<string, string>([["xml", xmlNamespace]]);
  let i = 0;
  while (i < text.length) {
    const open = stack.length > 0 ? stack[stack.length - 1] : null;
    const lt = text.indexOf("<", i);
    const runEnd = lt < 0 ? text.length : lt;
    if (runEnd > i) {
      const run = text.slice(i, runEnd);
      if (open !== null) open.text.push(decodeEntities(run));
      else if (run.trim() !== "") throw new XmlError("Text outside the root element", i + run.search(/\S/));
      i = runEnd;
      continue;
    }
    const special = specialEnd(text, i);
    if (special !== null) {
      if (special.kind === "cdata") {
        if (open === null) throw new XmlError("CDATA outside the root element", i);
        open.text.push(text.slice(i + 9, special.end - 3));
      }
      i = special.end;
      continue;
    }
    if (text.startsWith("</", i)) {
      const tag = readEndTag(text, i);
      if (open === null) throw new XmlError(`Unexpected </${tag.name}>`, i);
      if (tag.name !== open.element.name) {
        throw new XmlError(`Unexpected </${tag.name}>, expected </${open.element.name}>`, i);
      }
      open.element.text = open.text.join("");
      stack.pop();
      i = tag.end;
      continue;
    }
    const tag = readStartTag(text, i);
    if (open === null && root !== null) throw new XmlError("More than one root element", i);
    const namespaces = new Map(open?.namespaces ?? top);
    for (const [name, value] of Object.entries(tag.attributes)) {
      if (name === "xmlns") namespaces.set("", value);
      else if (name.startsWith("xmlns:")) namespaces.set(name.slice(6), value);
    }
    const { prefix, local } = splitName(tag.name);
    const element: XmlElement = {
      name: tag.name,
      prefix,
      local,
      namespace: namespaces.get(prefix) ?? "",
      attributes: tag.attributes,
      children: [],
      text: "",
      parent: open?.element ?? null,
    };
    if (open !== null) open.element.children.push(element);
    else root = element;
    if (!tag.selfClosing) stack.push({ element, namespaces, text: [], at: i });
    i = tag.end;
  }
  if (stack.length > 0) {
    const innermost = stack[stack.length - 1];
    throw new XmlError(`Unclosed <${innermost.element.name}>`, innermost.at);
  }
  if (root === null) throw new XmlError("No root element", text.length);
  return root;
}

/** An element's own text followed by the texts of its children, trimmed (iterative). */
export function elementText(element: XmlElement): string {
  const parts: string[] = [];
  const pending: XmlElement[] = [element];
  while (pending.length > 0) {
    const next = pending.pop() as XmlElement;
    parts.push(next.text);
    for (let c = next.children.length - 1; c >= 0; c--) pending.push(next.children[c]);
  }
  return parts.join("").trim();
}

type Token = { kind: "open" | "close" | "self" | "text" | "other"; raw: string };

function tokens(text: string): Token[] {
  const out: Token[] = [];
  let i = 0;
  while (i < text.length) {
    const lt = text.indexOf("<", i);
    const runEnd = lt < 0 ? text.length : lt;
    if (runEnd > i) {
      out.push({ kind: "text", raw: text.slice(i, runEnd) });
      i = runEnd;
      continue;
    }
    const special = specialEnd(text, i);
    if (special !== null) {
      out.push({ kind: "other", raw: text.slice(i, special.end) });
      i = special.end;
    } else if (text.startsWith("</", i)) {
      const end = readEndTag(text, i).end;
      out.push({ kind: "close", raw: text.slice(i, end) });
      i = end;
    } else {
      const tag = readStartTag(text, i);
      out.push({ kind: tag.selfClosing ? "self" : "open", raw: text.slice(i, tag.end) });
      i = tag.end;
    }
  }
  return out;
}

// Indentation grows with depth, so a very deep document would print quadratically large; past
// this size the text is shown as it came.
const maxPrettyLength = 32 * 1024 * 1024;

/** One item per line, indented by depth; text that is not XML comes back unchanged. */
export function prettyXml(text: string, indent = "  "): string {
  const trimmed = text.trim();
  if (!trimmed.startsWith("<")) return text;
  try {
    readXml(trimmed);
  } catch {
    return text;
  }
  const items = tokens(trimmed).filter((token) => token.kind !== "text" || token.raw.trim() !== "");
  const lines: string[] = [];
  let depth = 0;
  let length = 0;
  for (let k = 0; k < items.length; k++) {
    const token = items[k];
    length += depth * indent.length + token.raw.length + 1;
    if (length > maxPrettyLength) return text;
    const pad = indent.repeat(depth);
    if (token.kind === "open") {
      const next = items[k + 1];
      const after = items[k + 2];
      if (next?.kind === "close") {
        lines.push(pad + token.raw + next.raw);
        k += 1;
        continue;
      }
      if (next?.kind === "text" && after?.kind === "close") {
        lines.push(pad + token.raw + next.raw.trim() + after.raw);
        k += 2;
        continue;
      }
      lines.push(pad + token.raw);
      depth++;
    } else if (token.kind === "close") {
      depth = Math.max(0, depth - 1);
      lines.push(indent.repeat(depth) + token.raw);
    } else {
      lines.push(pad + (token.kind === "text" ? token.raw.trim() : token.raw));
    }
  }
  return lines.join("\n");
}
