// Interface modules as one classic script for a real page (the desktop window through WebDriver,
// Chromium through playwright): a testing entry of ui/src built with the interface's own build
// settings, the cloud address given.
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { ensureGenerated } from "../../lib/generated.mjs";

const ui = fileURLToPath(new URL("../../../ui/", import.meta.url));

/** `entry` relative to ui/, `name` the global the script's build names. */
export async function buildPageScript(entry, name, { cloudApiUrl = "https://api.quelvar.example" } = {}) {
  const vite = await import(new URL("node_modules/vite/dist/node/index.js", `file://${ui}`).href);
  ensureGenerated();
  const saved = process.env.QUELVAR_CLOUD_API_URL;
  process.env.QUELVAR_CLOUD_API_URL = cloudApiUrl;
  try {
    const out = await vite.build({
      root: ui,
      configFile: join(ui, "vite.config.ts"),
      logLevel: "warn",
      // A library build leaves this to its user; React reads it (the pairing dialog).
      define: { "process.env.NODE_ENV": JSON.stringify("production") },
      build: {
        write: false,
        minify: false,
        lib: { entry: join(ui, entry), formats: ["iife"], name, fileName: name },
      },
    });
    const outputs = (Array.isArray(out) ? out : [out]).flatMap((o) => o.output);
    return outputs.find((o) => o.type === "chunk").code;
  } finally {
    if (saved === undefined) delete process.env.QUELVAR_CLOUD_API_URL;
    else process.env.QUELVAR_CLOUD_API_URL = saved;
  }
}

/** The request roads: `window.quelvarRoads`. */
export function buildRoadsScript(options) {
  return buildPageScript("src/requests/roads/testing/page.ts", "quelvarRoadsPage", options);
}
