// Build of the injected scripts, each one self-contained (no module, no globals), which the
// native build embeds into the program: QUELVAR_BRIDGE_SCRIPT "bridge" (the host script,
// src/host/bridge/entry.ts, the default) or "opener" (the opener's link interception).
import { defineConfig } from "vite";

const entries: Record<string, string> = { bridge: "entry.ts", opener: "opener-entry.ts" };
const script = process.env.QUELVAR_BRIDGE_SCRIPT ?? "bridge";
if (!(script in entries)) throw new Error(`unknown injected script ${script}`);

export default defineConfig({
  publicDir: false,
  build: {
    outDir: process.env.QUELVAR_BRIDGE_OUT ?? "../build/bridge",
    emptyOutDir: false,
    minify: true,
    lib: {
      entry: `src/host/bridge/${entries[script]}`,
      formats: ["iife"],
      name: "quelvarBridge",
      fileName: () => `${script}.js`,
    },
  },
});
