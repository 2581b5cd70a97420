// A lock held across processes of the whole machine (flock on a file in /tmp), for tests that use
// something every checkout shares: the web agent's fixed ports. Released when the process ends.
import { spawn } from "node:child_process";

/** Waits until the named lock is ours; resolves to a function that releases it. */
export function machineLock(name) {
  const holder = spawn("flock", [`/tmp/quelvar-${name}.lock`, "sh", "-c", "echo held; exec cat"], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  return new Promise((resolve, reject) => {
    holder.once("error", reject);
    holder.once("exit", (code) => reject(new Error(`flock for ${name} ended with ${code}`)));
    holder.stdout.once("data", () => {
      holder.removeAllListeners("exit");
      // The holder's standard input stays open while we live; closing it ends `cat` and frees the lock.
      holder.unref();
      holder.stdout.unref?.();
      resolve(() => holder.stdin.end());
    });
  });
}
