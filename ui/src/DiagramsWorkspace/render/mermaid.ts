// Mermaid source to safe SVG nodes. The library loads on first use; renders run one at a time
// (the library keeps one configuration), each under an id of its own whose leftovers are removed
// from the document whether the render worked or not.
import type { Mermaid } from "mermaid";
import { editorTexts } from "../strings";
import { sanitizeSvg } from "./sanitizeSvg";

let library: Promise<Mermaid> | null = null;
let queue: Promise<unknown> = Promise.resolve();
let counter = 0;

function load(): Promise<Mermaid> {
  library ??= import("mermaid").then((module) => module.default);
  return library;
}

/** What a failed render says: the library's message, or the fallback. */
export function renderErrorText(error: unknown): string {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return message.trim() !== "" ? message : editorTexts.renderFailed;
}

function removeLeftovers(id: string): void {
  for (const leftover of [id, `d${id}`, `i${id}`]) document.getElementById(leftover)?.remove();
}

async function renderNow(source: string, night: boolean): Promise<DocumentFragment> {
  const mermaid = await load();
  mermaid.initialize({
    startOnLoad: false,
    securityLevel: "strict",
    fontFamily: "Inter, ui-sans-serif, system-ui, sans-serif",
    theme: night ? "dark" : "default",
  });
  await mermaid.parse(source);
  counter += 1;
  const id = `quelvar-mermaid-${counter}`;
  try {
    const { svg } = await mermaid.render(id, source);
    return sanitizeSvg(svg);
  } finally {
    removeLeftovers(id);
  }
}

/** The drawing of a Mermaid source; rejects with the library's error. */
export function renderMermaid(source: string, night: boolean): Promise<DocumentFragment> {
  const result = queue.then(() => renderNow(source, night));
  queue = result.catch(() => undefined);
  return result;
}
