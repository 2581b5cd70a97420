// The start bundle's budget: what index.html makes the browser fetch before the first screen (its
// entry script, the chunks that script imports statically, and their styles), summed in bytes;
// a build that goes over it fails with the figures.
import { join } from "node:path";
import type { Plugin } from "vite";

interface Output {
  type: "chunk" | "asset";
  fileName: string;
  code?: string;
  source?: string | Uint8Array;
  isEntry?: boolean;
  facadeModuleId?: string | null;
  imports?: string[];
  viteMetadata?: { importedCss?: Set<string> };
}

export interface StartFiles {
  files: string[];
  bytes: number;
}

function sizeOf(output: Output): number {
  const body = output.type === "chunk" ? (output.code ?? "") : (output.source ?? "");
  return typeof body === "string" ? Buffer.byteLength(body) : body.byteLength;
}

/**
 * The files the page `html` (the absolute path of an input page) loads at start; null when it is
 * not built. A build of several pages (the tests' builds) has other index.html files below.
 */
export function startFiles(bundle: Record<string, Output>, html: string): StartFiles | null {
  const wanted = html.replaceAll("\\", "/");
  const entry = Object.values(bundle).find(
    (o) => o.type === "chunk" && o.isEntry && (o.facadeModuleId ?? "").replaceAll("\\", "/") === wanted,
  );
  if (!entry) return null;
  const files = new Set<string>();
  const pending = [entry.fileName];
  while (pending.length > 0) {
    const name = pending.pop() as string;
    if (files.has(name)) continue;
    files.add(name);
    const chunk = bundle[name];
    if (!chunk || chunk.type !== "chunk") continue;
    for (const css of chunk.viteMetadata?.importedCss ?? []) files.add(css);
    pending.push(...(chunk.imports ?? []));
  }
  const list = [...files].sort();
  return { files: list, bytes: list.reduce((sum, name) => sum + (bundle[name] ? sizeOf(bundle[name]) : 0), 0) };
}

/** Fails the build when index.html's start files weigh more than `limitBytes`. */
export function startBudget(limitBytes: number): Plugin {
  let root = "";
  return {
    name: "quelvar-start-budget",
    apply: "build",
    configResolved(config) {
      root = config.root;
    },
    generateBundle(_options, bundle) {
      const start = startFiles(bundle as unknown as Record<string, Output>, join(root, "index.html"));
      if (!start || start.bytes <= limitBytes) return;
      this.error(
        `The start bundle is ${start.bytes} bytes, over its budget of ${limitBytes} bytes (${start.files.join(", ")}). ` +
          "Load what the first screen does not need with import() behind a small stub; raise the budget only in " +
          "vite.config.ts, with the reason in the issue's closing note.",
      );
    },
  };
}
