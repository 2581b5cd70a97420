// Build and development-server settings of the interface. The output goes to ../dist, which the
// desktop build embeds; the compile-time inputs come from the files the CMake build reads.
import { cpSync, existsSync, readFileSync } from "node:fs";
import { join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig, type Plugin } from "vitest/config";
import { readBuildInputs } from "./build-inputs.ts";
import { scriptText } from "./script-text.ts";
import { startBudget } from "./start-budget.ts";

const inputs = readBuildInputs();

// The whiteboard editor's fonts, served by us (the build copies them into the output, so the
// desktop embeds them) instead of fetched from the editor's content network.
const editorFonts = fileURLToPath(new URL("node_modules/@excalidraw/excalidraw/dist/prod/fonts", import.meta.url));
const editorAssetPath = "/excalidraw-assets/";

function editorAssets(): Plugin {
  let outDir = "";
  return {
    name: "quelvar-editor-assets",
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir);
    },
    writeBundle() {
      cpSync(editorFonts, join(outDir, editorAssetPath, "fonts"), { recursive: true });
    },
    configureServer(server) {
      server.middlewares.use(editorAssetPath, (req, res, next) => {
        const file = normalize(join(editorFonts, "..", decodeURIComponent((req.url ?? "/").split("?")[0])));
        if (!file.startsWith(editorFonts) || !existsSync(file)) return next();
        res.setHeader("content-type", "font/woff2");
        res.end(readFileSync(file));
      });
    },
  };
}

// The start bundle's budget, in bytes: index.html's entry script, the chunks it imports
// statically, and their styles (507,114 bytes when it was set). The rule for every change: code
// mounted at start-up (src/main.tsx, the shell's Root, Frame and Rail) loads its module with
// import() behind a small stub, and so does every workspace and every large library that the
// first screen (sign-in, the frame, Home) does not show. The budget is raised only here, with the
// reason in that closing note. Raised from 520,000 for the frame's update stub, the launch
// link's router and the Settings view's chunk names (about 1,350 bytes), which must be there at start.
const START_BUDGET_BYTES = 521_500;

export default defineConfig({
  plugins: [react(), scriptText(), startBudget(START_BUDGET_BYTES), editorAssets()],
  // The script sandbox runs in a module worker, which bundles its engine's scripts the same way.
  worker: { format: "es", plugins: () => [scriptText()] },
  base: "/",
  define: {
    __QUELVAR_VERSION__: JSON.stringify(inputs.version),
    __QUELVAR_BUILD_ID__: JSON.stringify(inputs.buildId),
    __QUELVAR_CLOUD_API_URL__: JSON.stringify(inputs.cloudApiUrl),
    __QUELVAR_WEB_APP_ORIGIN__: JSON.stringify(inputs.webAppOrigin),
    __QUELVAR_ANALYTICS_GTAG_URL__: JSON.stringify(inputs.analyticsGtagUrl),
    __QUELVAR_ANALYTICS_CLARITY_URL__: JSON.stringify(inputs.analyticsClarityUrl),
    __QUELVAR_TURNSTILE_SCRIPT_URL__: JSON.stringify(inputs.turnstileScriptUrl),
    __QUELVAR_STATUS_PAGE_URL__: JSON.stringify(inputs.statusPageUrl),
    __QUELVAR_SITE_URL__: JSON.stringify(inputs.siteUrl),
    __QUELVAR_DOWNLOAD_URL__: JSON.stringify(inputs.downloadUrl),
  },
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  // QUELVAR_UI_OUT_DIR: the directory a build tree other than the main one embeds.
  build: { outDir: process.env.QUELVAR_UI_OUT_DIR || "../dist", emptyOutDir: true },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx", "*.test.ts"],
    environment: "jsdom",
    setupFiles: ["src/test/setup.ts"],
    // Several test runs share this machine; a test's own waits decide, not the clock.
    testTimeout: 30_000,
  },
});
