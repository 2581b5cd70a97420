// Build step for code that runs inside the script sandbox's engine: `import text from "./x.ts?script-text"`
// gives the module bundled into one script text whose completion value is the module's exports.
import { dirname } from "node:path";
import type { Plugin } from "vite";

const suffix = "?script-text";

/** Bundles `entry` and its imports into one self-contained script: `(function(){...; return exports})()`. */
async function bundle(entry: string): Promise<{ code: string; files: string[] }> {
  const { build } = await import("vite");
  const out = await build({
    configFile: false,
    logLevel: "silent",
    // The engine is a plain ES2020 machine: no DOM, no Node.
    build: {
      write: false,
      minify: false,
      target: "es2020",
      lib: { entry, formats: ["iife"], name: "__sandboxExports", fileName: "script" },
      rollupOptions: { output: { inlineDynamicImports: true } },
    },
  });
  const outputs = (Array.isArray(out) ? out : [out]).flatMap((o) => ("output" in o ? o.output : []));
  const chunk = outputs.find((o) => o.type === "chunk");
  if (!chunk || chunk.type !== "chunk") throw new Error(`no script built from ${entry}`);
  // Wrapped in a function so the bundle's one variable never becomes a global of the engine.
  return { code: `(function () {\n${chunk.code}\nreturn __sandboxExports;\n})()`, files: Object.keys(chunk.modules) };
}

export function scriptText(): Plugin {
  return {
    name: "quelvar-script-text",
    enforce: "pre",
    async resolveId(source, importer) {
      if (!source.endsWith(suffix)) return null;
      const bare = source.slice(0, -suffix.length);
      const resolved = await this.resolve(bare, importer ?? dirname(bare), { skipSelf: true });
      return resolved ? `${resolved.id}${suffix}` : null;
    },
    async load(id) {
      if (!id.endsWith(suffix)) return null;
      const { code, files } = await bundle(id.slice(0, -suffix.length));
      for (const file of files) if (!file.startsWith("\0")) this.addWatchFile(file);
      return `export default ${JSON.stringify(code)};`;
    },
  };
}
