// A fresh user for one program run: temporary HOME, XDG homes and download directory, its agent
// off the machine's fixed ports, plus the paths of the built programs.
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const repo = resolve(fileURLToPath(new URL("../../..", import.meta.url)));
export const build = process.env.QUELVAR_BUILD_DIR ? resolve(process.env.QUELVAR_BUILD_DIR) : join(repo, "build");
export const programs = {
  app: join(build, "quelvar"),
  fixture: join(build, "quelvar-fixture"),
  screenshot: join(build, "tools", "quelvar-screenshot"),
};

// Web processes of a program that just ended may still be writing their caches for a moment.
async function removeTree(dir) {
  for (let attempt = 0; ; attempt++) {
    try {
      rmSync(dir, { recursive: true, force: true });
      return;
    } catch (error) {
      if (attempt >= 150) throw error;
      await new Promise((done) => setTimeout(done, 200));
    }
  }
}

/**
 * A fresh user. Its program's web agent listens on a port the system picks, never on the fixed
 * ones every checkout on this machine shares; `fixedAgentPorts` (for files that hold the
 * "web-agent-ports" lock and test the agent) leaves it the fixed ones.
 */
export function freshUser({ fixedAgentPorts = false } = {}) {
  const home = mkdtempSync(join(tmpdir(), "quelvar-e2e-"));
  const dirs = {
    home,
    data: join(home, "xdg-data"),
    cache: join(home, "xdg-cache"),
    config: join(home, "xdg-config"),
    state: join(home, "xdg-state"),
    downloads: join(home, "Downloads"),
  };
  for (const dir of Object.values(dirs)) mkdirSync(dir, { recursive: true });
  writeFileSync(join(dirs.config, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="$HOME/Downloads"\n`);
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: dirs.data,
    XDG_CACHE_HOME: dirs.cache,
    XDG_CONFIG_HOME: dirs.config,
    XDG_STATE_HOME: dirs.state,
    QUELVAR_TEST_AGENT_PORTS: fixedAgentPorts ? "" : "0",
    // The frame's quiet update check stays on this machine: a loopback port nothing listens on
    // (a test of updates gives its own server's address instead).
    QUELVAR_TEST_UPDATER_ENDPOINT: "https://127.0.0.1:9/download/desktop/latest/latest.json",
  };
  return { dirs, env, remove: () => removeTree(home) };
}
