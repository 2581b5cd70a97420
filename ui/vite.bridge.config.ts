// Build of the injected host script: src/host/bridge/entry.ts as one self-contained script (no
// module, no globals), which the native build embeds into the program.
import { defineConfig } from "vite";

export default defineConfig({
  publicDir: false,
  build: {
    outDir: process.env.QUELVAR_BRIDGE_OUT ?? "../build/bridge",
    emptyOutDir: false,
    minify: true,
    lib: {
      entry: "src/host/bridge/entry.ts",
      formats: ["iife"],
      name: "quelvarBridge",
      fileName: () => "bridge.js",
    },
  },
});
