// The interface's generated protocol code (ui/src/gen), made before a test builds against it. A
// runner of several files at once makes it once and says so (QUELVAR_UI_GENERATED=1): making it
// again would empty the directory while other files read it.
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";

const ui = fileURLToPath(new URL("../../ui/", import.meta.url));

export function ensureGenerated() {
  if (process.env.QUELVAR_UI_GENERATED === "1") return;
  execFileSync("npm", ["run", "--silent", "gen"], { cwd: ui, stdio: "inherit" });
}
