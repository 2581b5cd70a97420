// The common part of the recording peers: a loopback HTTP server on port 0 that hands each
// request to its handler with the whole body read, closes its open connections when it stops,
// and, when the peer's file runs as a program, prints "PORT n" and serves until SIGTERM or
// until its standard input closes.
import http from "node:http";
import { pathToFileURL } from "node:url";

/**
 * `handler(req, res, body)` with the body as a Buffer; gives {port, url, close}. `port` 0 takes
 * any free one; a port that is taken rejects.
 */
export async function serveLoopback(handler, { port: wanted = 0 } = {}) {
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on("data", (chunk) => chunks.push(chunk));
    req.on("end", () => handler(req, res, Buffer.concat(chunks)));
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(wanted, "127.0.0.1", resolve);
  });
  const port = server.address().port;
  return {
    port,
    url: `http://127.0.0.1:${port}`,
    close() {
      for (const socket of sockets) socket.destroy();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}

/** Runs `start()` as a program when `moduleUrl` is the file node was started with. */
export async function runAsProgram(moduleUrl, start) {
  if (moduleUrl !== pathToFileURL(process.argv[1] ?? "").href) return;
  const peer = await start();
  process.stdout.write(`PORT ${peer.port}\n`);
  const stop = () => peer.close().then(() => process.exit(0));
  process.on("SIGTERM", stop);
  process.stdin.on("end", stop);
  process.stdin.resume();
}
