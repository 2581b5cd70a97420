// Contrast of the text a page shows, measured on the rendered page: each visible text's computed
// colour against the background it actually sits on (the stacked backgrounds of its ancestors),
// with the WCAG 2.1 ratio and the minimum it needs (3 for large text, else 4.5).

export const themeIds = [
  "white", "night", "light", "dark", "draculaLight", "dracula", "jetbrainsDraculaLight", "jetbrainsDracula",
  "monokaiLight", "monokai", "githubLight", "githubDark", "automationLight", "automationDark",
];

/**
 * Runs in the page (its source is sent as it is, so it uses nothing from outside). Returns one
 * entry per text: {text, ratio, needs, color, background}; a colour it cannot read gives ratio 0.
 */
export function measureTextContrast(rootSelector = "body") {
  const channel = (v) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  const luminance = ([r, g, b]) => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
  const parse = (text) => {
    const m = /^rgba?\(([^)]+)\)$/.exec(text.trim());
    if (!m) return null;
    const parts = m[1].split(/[\s,/]+/).filter((p) => p !== "").map(Number);
    return { rgb: parts.slice(0, 3), a: parts.length > 3 ? parts[3] : 1 };
  };
  const over = (top, below) => top.rgb.map((v, i) => v * top.a + below[i] * (1 - top.a));
  // The background under an element: its own and its ancestors' colours, stacked over white.
  const backgroundOf = (el) => {
    const layers = [];
    for (let node = el; node instanceof Element; node = node.parentElement) {
      const color = parse(getComputedStyle(node).backgroundColor);
      if (color && color.a > 0) layers.push(color);
      if (color && color.a >= 1) break;
    }
    let rgb = [255, 255, 255];
    for (const layer of layers.reverse()) rgb = over(layer, rgb);
    return rgb;
  };
  const opacityOf = (el) => {
    let opacity = 1;
    for (let node = el; node instanceof Element; node = node.parentElement) opacity *= Number(getComputedStyle(node).opacity);
    return opacity;
  };
  const needs = (style) => {
    const size = parseFloat(style.fontSize);
    const weight = Number(style.fontWeight) || (style.fontWeight === "bold" ? 700 : 400);
    return size >= 24 || (size >= 18.66 && weight >= 700) ? 3 : 4.5;
  };
  const measure = (el, text, colorText, style) => {
    const color = parse(colorText);
    const background = backgroundOf(el);
    if (!color) return { text, ratio: 0, needs: needs(style), color: colorText, background: `rgb(${background.join(", ")})` };
    const fg = over({ rgb: color.rgb, a: color.a * opacityOf(el) }, background);
    const [hi, lo] = [luminance(fg), luminance(background)].sort((x, y) => y - x);
    return { text, ratio: (hi + 0.05) / (lo + 0.05), needs: needs(style), color: colorText, background: `rgb(${background.map(Math.round).join(", ")})` };
  };
  const results = [];
  const root = document.querySelector(rootSelector) ?? document.body;
  for (const el of [root, ...root.querySelectorAll("*")]) {
    if (el.closest("svg, script, style, [aria-hidden='true']")) continue;
    // Disabled controls are exempt from the contrast rule.
    if (el.closest("button:disabled, input:disabled, select:disabled, textarea:disabled")) continue;
    const style = getComputedStyle(el);
    if (style.visibility !== "visible" || el.getClientRects().length === 0) continue;
    // A checkbox or radio button shows no text (its value is only sent).
    if (el instanceof HTMLInputElement && (el.type === "checkbox" || el.type === "radio")) continue;
    if (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement) {
      if (el.value !== "") results.push(measure(el, el.value, style.color, style));
      else if (el.placeholder) results.push(measure(el, el.placeholder, getComputedStyle(el, "::placeholder").color, style));
      continue;
    }
    const own = [...el.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent.trim()).join(" ").trim();
    if (own !== "") results.push(measure(el, own, style.color, style));
  }
  return results;
}

/** The lowest ratio relative to its need, and every text below its need. */
export function verdict(results) {
  const failing = results.filter((r) => r.ratio < r.needs);
  const worst = results.reduce((w, r) => (w === null || r.ratio / r.needs < w.ratio / w.needs ? r : w), null);
  return { worst, failing };
}
