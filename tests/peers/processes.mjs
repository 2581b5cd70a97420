// Peers that run as programs of their own (the gRPC test peer, the HTTP/2 404 server): started on
// port 0, their "PORT n" line read, stopped by closing their standard input.
import { spawn } from "node:child_process";

export function startPortPeer(command, args = []) {
  const child = spawn(command, args, { stdio: ["pipe", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let text = "";
    child.stdout.on("data", (chunk) => {
      text += chunk.toString();
      const match = /PORT (\d+)/.exec(text);
      if (!match) return;
      const port = Number(match[1]);
      resolve({
        port,
        target: `127.0.0.1:${port}`,
        stop: () =>
          new Promise((done) => {
            if (child.exitCode !== null) return done();
            child.once("exit", () => done());
            child.stdin.end();
            setTimeout(() => child.kill("SIGTERM"), 2_000).unref();
          }),
      });
    });
    child.once("error", reject);
    child.once("exit", (code) => reject(new Error(`${command} stopped with ${code} before its port`)));
  });
}
