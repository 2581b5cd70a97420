// A Moonraker-shaped printer for tests, on loopback port 0: server info, the objects query, G-code
// files from a folder, the JSON-RPC WebSocket with status pushes, and an SSH banner port.
import { createServer as createHttpServer } from "node:http";
import { createServer as createTcpServer } from "node:net";
import { readFile } from "node:fs/promises";
import { fileURLToPath } from "node:url";
import { join, normalize, sep } from "node:path";

const ui = new URL("../../ui/node_modules/", import.meta.url);
const { WebSocketServer } = await import(new URL("ws/wrapper.mjs", ui).href);

export const sshBanner = "SSH-2.0-QuelvarPeer_1.0";
export const defaultFilesDir = fileURLToPath(new URL("./printer_files/", import.meta.url));

/** The objects the peer reports, as Klipper names them; a test changes them with `set`/`push`. */
export function idleStatus() {
  return {
    print_stats: {
      state: "standby",
      filename: "",
      print_duration: 0,
      total_duration: 0,
      filament_used: 0,
      message: "",
      info: { current_layer: 0, total_layer: 0 },
    },
    virtual_sdcard: { file_path: "", progress: 0, is_active: false, file_position: 0, file_size: 0 },
    toolhead: { position: [0, 0, 0, 0], homed_axes: "" },
    extruder: { temperature: 21.5, target: 0 },
    heater_bed: { temperature: 21, target: 0 },
    gcode_move: { speed_factor: 1, extrude_factor: 1, speed: 1500, gcode_position: [0, 0, 0, 0] },
  };
}

function isPlainObject(value) {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function merge(target, change) {
  for (const [key, value] of Object.entries(change)) {
    if (isPlainObject(value) && isPlainObject(target[key])) merge(target[key], value);
    else target[key] = value;
  }
  return target;
}

function pick(status, names) {
  return Object.fromEntries(names.filter((name) => name in status).map((name) => [name, structuredClone(status[name])]));
}

/**
 * Starts the peer. `filesDir` is served under "/server/files/gcodes/". Returns its addresses, the
 * live `status` and the controls: `set` (change the status), `push` (change it and send
 * "notify_status_update"), `drop` (close the sockets), `refuse` (reset every new connection),
 * `silent` (accept and never answer), `reset`, the request log and `close`.
 */
export async function startPrinterPeer({ filesDir = defaultFilesDir, klippyState = "ready" } = {}) {
  const status = idleStatus();
  const requests = [];
  const sockets = new Set();
  const mode = { refuse: false, silent: false };
  const started = Date.now();
  const eventtime = () => (Date.now() - started) / 1000;

  function answer(res, code, value) {
    res.writeHead(code, { "content-type": "application/json" });
    res.end(JSON.stringify(value));
  }

  async function route(req, res) {
    const url = new URL(req.url ?? "/", "http://peer");
    requests.push({ method: req.method, path: url.pathname, query: url.search });
    if (url.pathname === "/server/info") {
      return answer(res, 200, { result: { klippy_connected: true, klippy_state: klippyState, moonraker_version: "v0.9.3-quelvar-peer" } });
    }
    if (url.pathname === "/printer/objects/query") {
      // Moonraker takes the object names as bare query keys: "?print_stats&extruder".
      return answer(res, 200, { result: { eventtime: eventtime(), status: pick(status, [...url.searchParams.keys()]) } });
    }
    if (url.pathname.startsWith("/server/files/gcodes/")) {
      const relative = normalize(decodeURIComponent(url.pathname.slice("/server/files/gcodes/".length)));
      const path = join(filesDir, relative);
      if (relative.startsWith("..") || !path.startsWith(filesDir.endsWith(sep) ? filesDir : filesDir + sep)) {
        return answer(res, 400, { error: { code: 400, message: "Bad path" } });
      }
      try {
        const bytes = await readFile(path);
        res.writeHead(200, { "content-type": "application/octet-stream", "content-length": bytes.length });
        res.end(bytes);
      } catch {
        answer(res, 404, { error: { code: 404, message: `File ${relative} does not exist` } });
      }
      return;
    }
    answer(res, 404, { error: { code: 404, message: "Not Found" } });
  }

  const http = createHttpServer((req, res) => {
    if (mode.silent) return;
    void route(req, res);
  });
  const wss = new WebSocketServer({ noServer: true });
  const subscribers = new Set();
  http.on("upgrade", (req, socket, head) => {
    const path = new URL(req.url ?? "/", "http://peer").pathname;
    requests.push({ method: "UPGRADE", path, query: "" });
    if (mode.silent) return;
    if (path !== "/websocket") {
      socket.end("HTTP/1.1 404 Not Found\r\n\r\n");
      return;
    }
    wss.handleUpgrade(req, socket, head, (ws) => {
      ws.on("message", (data) => {
        if (mode.silent) return;
        let call;
        try {
          call = JSON.parse(String(data));
        } catch {
          return;
        }
        if (call.method === "printer.objects.subscribe") {
          subscribers.add(ws);
          const names = Object.keys(call.params?.objects ?? {});
          ws.send(JSON.stringify({ jsonrpc: "2.0", id: call.id, result: { eventtime: eventtime(), status: pick(status, names) } }));
        } else if (call.method === "server.info") {
          ws.send(JSON.stringify({ jsonrpc: "2.0", id: call.id, result: { klippy_connected: true, klippy_state: klippyState } }));
        } else {
          ws.send(JSON.stringify({ jsonrpc: "2.0", id: call.id, error: { code: -32601, message: "Method not found" } }));
        }
      });
      ws.on("close", () => subscribers.delete(ws));
    });
  });

  const ssh = createTcpServer((socket) => {
    if (mode.silent) return;
    socket.end(`${sshBanner}\r\n`);
  });

  for (const server of [http, ssh]) {
    server.on("connection", (socket) => {
      if (mode.refuse) {
        socket.resetAndDestroy();
        return;
      }
      sockets.add(socket);
      socket.on("close", () => sockets.delete(socket));
    });
  }
  await Promise.all([http, ssh].map((server) => new Promise((resolve) => server.listen(0, "127.0.0.1", resolve))));
  const port = http.address().port;
  const sshPort = ssh.address().port;

  return {
    port,
    sshPort,
    origin: `http://127.0.0.1:${port}`,
    status,
    requests,
    set(change) {
      merge(status, change);
    },
    /** Changes the status and sends the change to every subscribed socket. */
    push(change) {
      merge(status, change);
      const message = JSON.stringify({ jsonrpc: "2.0", method: "notify_status_update", params: [change, eventtime()] });
      for (const ws of subscribers) ws.send(message);
    },
    /** Closes every open connection (the WebSockets among them). */
    drop() {
      for (const ws of wss.clients) ws.terminate();
      for (const socket of sockets) socket.destroy();
    },
    refuse(on = true) {
      mode.refuse = on;
      if (on) this.drop();
    },
    silent(on = true) {
      mode.silent = on;
    },
    /** Back to an idle printer that answers, with an empty request log. */
    reset() {
      this.drop();
      mode.refuse = false;
      mode.silent = false;
      requests.length = 0;
      for (const key of Object.keys(status)) delete status[key];
      Object.assign(status, idleStatus());
    },
    close() {
      this.drop();
      wss.close();
      return Promise.all([http, ssh].map((server) => new Promise((resolve) => server.close(() => resolve()))));
    },
  };
}
