// What the Node benchmarks of interface modules share: one module of ui/src bundled by the
// interface's own Vite settings and loaded here, and the median time of a few rounds.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { ensureGenerated } from "../tests/lib/generated.mjs";

const ui = fileURLToPath(new URL("../ui/", import.meta.url));

/**
 * The module at `entry` (a path below ui/) as a loaded ES module. Packages matched by `external`
 * stay imports, read from ui/node_modules (for those that load their own files, such as a .wasm).
 */
export async function bundleModule(entry, name, { external } = {}) {
  const vite = await import(pathToFileURL(join(ui, "node_modules/vite/dist/node/index.js")).href);
  ensureGenerated();
  const out = await vite.build({
    root: ui,
    configFile: join(ui, "vite.config.ts"),
    logLevel: "warn",
    build: { write: false, minify: false, lib: { entry: join(ui, entry), formats: ["es"], fileName: name }, rollupOptions: external ? { external } : {} },
  });
  const code = (Array.isArray(out) ? out : [out]).flatMap((o) => o.output).find((o) => o.type === "chunk").code;
  // Bare imports of the packages left out resolve from a directory below ui/.
  const dir = mkdtempSync(external ? join(ui, "node_modules", `.${name}-bench-`) : join(tmpdir(), `${name}-bench-`));
  try {
    writeFileSync(join(dir, `${name}.mjs`), code);
    return await import(pathToFileURL(join(dir, `${name}.mjs`)).href);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export function medianMs(rounds, run) {
  const times = [];
  for (let round = 0; round < rounds; round += 1) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}
