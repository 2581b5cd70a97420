// XML for the drawing formats: one parser wrapper that reports the parser's own message the same
// way in every engine, and escaping for texts and attribute values that are written.
export class XmlParseError extends Error {}

/** The parsed document; an XmlParseError with the parser's message when the text is not XML. */
export function parseXml(text: string): Document {
  const doc = new DOMParser().parseFromString(text, "application/xml");
  const error = doc.getElementsByTagName("parsererror")[0];
  if (error !== undefined) {
    // Chromium and WebKit wrap the message in a div between headings; jsdom gives it bare.
    const detail = error.getElementsByTagName("div")[0] ?? error;
    const message = (detail.textContent ?? "").trim().split("\n")[0].trim();
    throw new XmlParseError(message === "" ? "unreadable XML" : message);
  }
  return doc;
}

/** A text or attribute value made safe inside XML: &, <, > and both quotes escaped. */
export function escapeXml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&apos;" })[c]!);
}

/** Element children by local name, in document order. */
export function childElements(parent: Element, name?: string): Element[] {
  return Array.from(parent.children).filter((child) => name === undefined || child.localName === name);
}
