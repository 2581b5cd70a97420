// The stand-in server as a child process for unit tests (port 0), steered through its control
// routes: reset, tokens, faults and the call log.
import { spawn, type ChildProcess } from "node:child_process";
import { resolve } from "node:path";

export interface LoggedCall {
  path: string;
  headers: Record<string, string>;
  request: unknown;
}

// The id of the workspace the stand-in seeds for the demo user (tests/standin/handlers.mjs).
export const seededWorkspaceId = "5d1a2c3e-7f40-4b8a-9c61-2e0f4a7b8d93";

export interface StandinChild {
  apiUrl: string;
  origin: string;
  reset(): Promise<void>;
  addToken(token: string): Promise<void>;
  fault(method: string, fault: Record<string, unknown>): Promise<void>;
  calls(): Promise<LoggedCall[]>;
  stop(): Promise<void>;
}

// Tests run from ui/ (npm --prefix ui test); under jsdom import.meta.url is not a file address.
const main = resolve(process.cwd(), "..", "tests", "standin", "main.mjs");

export async function startStandinChild(): Promise<StandinChild> {
  const child: ChildProcess = spawn(process.execPath, [main, "--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const apiUrl = await new Promise<string>((resolve, reject) => {
    let text = "";
    child.stdout!.on("data", (chunk: Buffer) => {
      text += chunk.toString();
      const match = /ready at (\S+)/.exec(text);
      if (match) resolve(match[1]);
    });
    child.once("exit", (code) => reject(new Error(`the stand-in stopped with ${code}`)));
  });
  const origin = new URL(apiUrl).origin;
  const post = async (route: string, body: unknown) => {
    const res = await fetch(`${origin}/__standin/${route}`, { method: "POST", body: JSON.stringify(body) });
    if (!res.ok) throw new Error(`stand-in control ${route}: ${res.status}`);
  };
  return {
    apiUrl,
    origin,
    reset: () => post("reset", {}),
    addToken: (token) => post("token", { token }),
    fault: (method, fault) => post("fault", { method, ...fault }),
    calls: async () => (await (await fetch(`${origin}/__standin/calls`)).json()) as LoggedCall[],
    stop: () =>
      new Promise<void>((resolve) => {
        child.once("exit", () => resolve());
        child.kill("SIGTERM");
      }),
  };
}
