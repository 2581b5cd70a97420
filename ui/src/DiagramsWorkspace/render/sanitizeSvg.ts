// The interface's one way in for SVG it did not write itself (renderer output): DOMPurify with the
// SVG and HTML profiles, and nothing left that reaches outside the document: links, loaded
// elements, CSS imports and url() references are removed unless they point at "#…" inside it.
import createDOMPurify, { type DOMPurify } from "dompurify";

/** Elements that load something by their nature; none of them belongs in a drawn diagram. */
const loadingElements = ["img", "picture", "iframe", "frame", "object", "embed", "applet", "audio", "video", "source", "track", "link", "base", "meta", "portal", "script"];
/** Elements that show what their reference names: kept only for in-document references. */
const referringElements = new Set(["use", "image", "feimage"]);
const referenceAttributes = ["href", "xlink:href", "src", "srcset", "data", "poster", "background", "action", "formaction", "ping", "lowsrc", "dynsrc", "codebase", "longdesc", "manifest"];

const isInside = (value: string) => value.trim().startsWith("#");

/** Whether CSS text (after its escapes are undone) still names anything outside the document. */
function reachesOutside(css: string): boolean {
  const plain = css
    .replace(/\\([0-9a-f]{1,6})\s?/gi, (_, hex: string) => String.fromCodePoint(Math.min(parseInt(hex, 16), 0x10ffff) || 0xfffd))
    .replace(/\\(.)/g, "$1");
  if (/@import|image-set\(/i.test(plain)) return true;
  for (const match of plain.matchAll(/url\(\s*(['"]?)([^'")]*)/gi)) if (!isInside(match[2])) return true;
  return false;
}

/** The CSS without imports and outside url() references; null when one remains (an image-set, escapes). */
function cleanCss(css: string): string | null {
  const cleaned = css
    .replace(/@import[^;]*;?/gi, "")
    .replace(/url\(\s*(['"]?)([^'")]*)\1\s*\)/gi, (whole, _quote: string, target: string) => (isInside(target) ? whole : "none"));
  return reachesOutside(cleaned) ? null : cleaned;
}

function scrubElement(node: Element): void {
  for (const name of referenceAttributes) {
    const value = node.getAttribute(name);
    if (value !== null && !isInside(value)) node.removeAttribute(name);
  }
  if (referringElements.has(node.nodeName.toLowerCase()) && node.getAttribute("href") === null && node.getAttribute("xlink:href") === null) {
    node.remove();
    return;
  }
  // Presentation attributes (fill, filter, marker-end, clip-path, style…) take url() references too.
  for (const attribute of [...node.attributes]) {
    if (!/url\(|@import|image-set\(|\\/i.test(attribute.value)) continue;
    const cleaned = cleanCss(attribute.value);
    if (cleaned === null) node.removeAttribute(attribute.name);
    else if (cleaned !== attribute.value) node.setAttribute(attribute.name, cleaned);
  }
}

let purifier: DOMPurify | null = null;

function instance(): DOMPurify {
  if (purifier) return purifier;
  // An instance of our own: other users of the library keep their hooks and settings.
  const created = createDOMPurify(window);
  created.addHook("uponSanitizeElement", (node) => {
    if (node.nodeName.toLowerCase() !== "style") return;
    node.textContent = cleanCss(node.textContent ?? "") ?? "";
  });
  created.addHook("afterSanitizeAttributes", (node) => scrubElement(node));
  purifier = created;
  return created;
}

/** The renderer's SVG text as nodes safe to insert; insert these, never the text itself. */
export function sanitizeSvg(svg: string): DocumentFragment {
  const fragment = instance().sanitize(svg, {
    USE_PROFILES: { svg: true, svgFilters: true, html: true },
    // use: only with an in-document reference (the hook removes the others).
    ADD_TAGS: ["foreignObject", "use"],
    // Labels are HTML inside foreignObject; without this the library drops them.
    HTML_INTEGRATION_POINTS: { foreignobject: true },
    FORBID_TAGS: loadingElements,
    RETURN_DOM_FRAGMENT: true,
  });
  return fragment ?? document.createDocumentFragment();
}
