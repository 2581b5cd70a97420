// The desktop program's real command table from unit tests: each call runs build/quelvar-invoke
// (QUELVAR_BUILD_DIR, else ../build from ui/), answering as the window's bridge would.
import { execFile } from "node:child_process";
import { existsSync } from "node:fs";
import { resolve } from "node:path";

const build = process.env.QUELVAR_BUILD_DIR ? resolve(process.env.QUELVAR_BUILD_DIR) : resolve(process.cwd(), "..", "build");
export const invokeProgram = resolve(build, "quelvar-invoke");

/** The command's answer as a JSON value; a rejection is the host's plain text, as in the window. */
export function invokeCommand(command: string, args: Record<string, unknown>): Promise<unknown> {
  if (!existsSync(invokeProgram)) return Promise.reject(new Error(`${invokeProgram} is missing: build the program first (scripts/build)`));
  return new Promise((done, fail) => {
    execFile(invokeProgram, [command, JSON.stringify(args)], { timeout: 60_000, maxBuffer: 64 * 1024 * 1024 }, (error, stdout, stderr) => {
      if (error && error.code !== 1) return fail(new Error(`quelvar-invoke ${command}: ${error.message} ${stderr}`));
      if (error) return fail(stderr.replace(/\n$/, ""));
      const lines = stdout.trimEnd().split("\n");
      done(JSON.parse(lines[lines.length - 1]));
    });
  });
}
