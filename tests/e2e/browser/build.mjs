// One build of the hosted interface that every browser test file of a run can serve: the build
// inputs that differ per run (the stand-in's addresses, the page's origin) are built in as
// placeholder addresses, and each run's server writes its own values over them.
import { existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";

const ui = fileURLToPath(new URL("../../../ui/", import.meta.url));
const vite = await import(new URL("node_modules/vite/dist/node/index.js", `file://${ui}`).href);

/**
 * The build inputs a run may set, each with the placeholder it is built with. A placeholder is an
 * address of the same kind (never empty, never equal to a real value), so the build treats it as
 * it would the run's value.
 */
export const placeholders = {
  QUELVAR_CLOUD_API_URL: "https://cloud-api.build-input.invalid",
  QUELVAR_TURNSTILE_SCRIPT_URL: "https://turnstile.build-input.invalid/api.js?render=explicit",
  QUELVAR_WEB_APP_ORIGIN: "https://web-app.build-input.invalid",
  QUELVAR_ANALYTICS_GTAG_URL: "https://gtag.build-input.invalid/gtag.js?id=G-PLACEHOLDER",
  QUELVAR_ANALYTICS_CLARITY_URL: "https://clarity.build-input.invalid/tag",
};

const defineName = (input) => `__${input}__`;

/** Test pages of the areas (ui/src/.../testing/index.html), built with every shared build. */
export function areaTestPages() {
  const pages = {};
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (!entry.isDirectory()) continue;
      if (entry.name === "testing" && existsSync(join(path, "index.html"))) {
        pages[relative(ui, path).replaceAll("/", "-")] = relative(ui, join(path, "index.html"));
      }
      else if (entry.name !== "node_modules") walk(path);
    }
  };
  walk(join(ui, "src"));
  return pages;
}

/**
 * Builds the interface into `outDir` with the placeholders: index.html, the test harness page
 * and `pages` ({name: path below ui/}). Writes build-inputs.json beside it: the pages built and
 * each placeholder's value in a build without overrides.
 */
export async function buildInterface(outDir, pages = {}) {
  const { config } = await vite.loadConfigFromFile({ command: "build", mode: "production" }, join(ui, "vite.config.ts"), ui, "silent");
  const defaults = {};
  const define = {};
  for (const [input, placeholder] of Object.entries(placeholders)) {
    const name = defineName(input);
    if (typeof config.define?.[name] !== "string") throw new Error(`the interface's build has no input ${name}`);
    defaults[input] = JSON.parse(config.define[name]);
    // An empty input switches something off; a placeholder would switch it on.
    if (defaults[input] === "") throw new Error(`${input} is empty in this build; a placeholder cannot stand for it`);
    define[name] = JSON.stringify(placeholder);
  }
  await vite.build({
    root: ui,
    configFile: join(ui, "vite.config.ts"),
    logLevel: "warn",
    define,
    build: {
      outDir,
      emptyOutDir: true,
      rollupOptions: {
        input: {
          index: join(ui, "index.html"),
          harness: join(ui, "src/test/harness/index.html"),
          ...Object.fromEntries(Object.entries(pages).map(([name, path]) => [name, join(ui, path)])),
        },
      },
    },
  });
  writeFileSync(join(outDir, "build-inputs.json"), JSON.stringify({ pages: Object.values(pages), defaults }));
}

/** What a build made by buildInterface holds: {pages, defaults}. */
export function builtInputs(dir) {
  return JSON.parse(readFileSync(join(dir, "build-inputs.json"), "utf8"));
}

const unsafe = /["'`\\<>\n\r$]/;

/**
 * A text file of the build with each placeholder replaced by the run's value of that input
 * (`values`: input name to value). Refuses a value that could end the string it is written into.
 */
export function withInputs(text, values) {
  let result = text;
  for (const [input, placeholder] of Object.entries(placeholders)) {
    const value = values[input];
    if (typeof value !== "string" || value === "" || unsafe.test(value)) {
      throw new Error(`build input ${input} cannot be written into the build: ${JSON.stringify(value)}`);
    }
    result = result.replaceAll(placeholder, value);
  }
  return result;
}
