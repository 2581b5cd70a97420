// Debian's Chromium as every browser test starts it: the binary from PATH (a browser is never
// downloaded) and the flags that keep it from calling out.
import { execFileSync } from "node:child_process";

export const chromiumFlags = [
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
  "--disable-quic",
];

export function chromiumPath() {
  return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
}
