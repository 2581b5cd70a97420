// Build and development-server settings of the interface. The output goes to ../dist, which the
// desktop build embeds; the compile-time inputs come from the files the CMake build reads.
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";
import { readBuildInputs } from "./build-inputs.ts";
import { scriptText } from "./script-text.ts";

const inputs = readBuildInputs();

export default defineConfig({
  plugins: [react(), scriptText()],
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
  },
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  // QUELVAR_UI_OUT_DIR: the directory a build tree other than the main one embeds.
  build: { outDir: process.env.QUELVAR_UI_OUT_DIR || "../dist", emptyOutDir: true },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx", "*.test.ts"],
    environment: "jsdom",
  },
});
