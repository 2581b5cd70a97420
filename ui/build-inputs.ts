// The interface's compile-time inputs, read from the one place the host build reads them too
// (CMakeLists.txt and config/*.cmake); environment variables of the same names override them.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

export interface BuildInputs {
  version: string;
  buildId: string;
  cloudApiUrl: string;
  webAppOrigin: string;
  analyticsGtagUrl: string;
  analyticsClarityUrl: string;
  turnstileScriptUrl: string;
  statusPageUrl: string;
  siteUrl: string;
  downloadUrl: string;
}

function repoFile(path: string): string {
  return readFileSync(fileURLToPath(new URL(`../${path}`, import.meta.url)), "utf8");
}

// The default of `set(NAME "value" CACHE ...)` in a config/ file.
export function cmakeCacheDefault(text: string, name: string): string | undefined {
  const match = new RegExp(`set\\(\\s*${name}\\s+"([^"]*)"\\s+CACHE`).exec(text);
  return match?.[1];
}

function setting(env: string, file: string, name: string): string {
  const fromEnv = process.env[env];
  if (fromEnv !== undefined && fromEnv !== "") return fromEnv;
  const value = cmakeCacheDefault(repoFile(file), name);
  if (value === undefined) throw new Error(`no ${name} in ../${file}`);
  return value;
}

export function readBuildInputs(): BuildInputs {
  let version = process.env.QUELVAR_VERSION ?? "";
  if (version === "") {
    const match = /project\(\s*quelvar\s+VERSION\s+([0-9.]+)/.exec(repoFile("CMakeLists.txt"));
    if (!match) throw new Error("no project version in ../CMakeLists.txt");
    version = match[1];
  }
  return {
    version,
    buildId: setting("QUELVAR_BUILD_ID", "config/interface.cmake", "QUELVAR_BUILD_ID"),
    cloudApiUrl: setting("QUELVAR_CLOUD_API_URL", "config/interface.cmake", "QUELVAR_CLOUD_API_URL"),
    webAppOrigin: setting(
      "QUELVAR_WEB_APP_ORIGIN",
      "config/web_agent.cmake",
      "QUELVAR_WEB_AGENT_PRODUCTION_ORIGIN",
    ),
    analyticsGtagUrl: setting("QUELVAR_ANALYTICS_GTAG_URL", "config/interface.cmake", "QUELVAR_ANALYTICS_GTAG_URL"),
    analyticsClarityUrl: setting("QUELVAR_ANALYTICS_CLARITY_URL", "config/interface.cmake", "QUELVAR_ANALYTICS_CLARITY_URL"),
    turnstileScriptUrl: setting("QUELVAR_TURNSTILE_SCRIPT_URL", "config/interface.cmake", "QUELVAR_TURNSTILE_SCRIPT_URL"),
    statusPageUrl: setting("QUELVAR_STATUS_PAGE_URL", "config/interface.cmake", "QUELVAR_STATUS_PAGE_URL"),
    siteUrl: setting("QUELVAR_SITE_URL", "config/interface.cmake", "QUELVAR_SITE_URL"),
    downloadUrl: setting("QUELVAR_DOWNLOAD_URL", "config/interface.cmake", "QUELVAR_DOWNLOAD_URL"),
  };
}
