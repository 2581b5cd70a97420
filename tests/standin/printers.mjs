// The stand-in's PrintersService and its live printer socket, in memory per organisation and
// workspace. Printers are reached through `state.printerHosts` (a name test fills) or loopback.
import { randomUUID } from "node:crypto";
import { connect as netConnect } from "node:net";
import { connect, protobuf, ws } from "./deps.mjs";
import { destinationRefused, requireSignedIn } from "./handlers.mjs";
import { messageSchema } from "./proto.mjs";

const { Code, ConnectError } = connect;
const loopbackHosts = new Set(["127.0.0.1", "localhost", "[::1]"]);
const runtimeSchema = () => messageSchema("movrane.printers.v1.PrinterRuntimeSnapshot");
const printerSchema = () => messageSchema("movrane.printers.v1.Printer");

export const livePath = "/printers/v1/live";
export const unreachableText = "Printer is not reachable.";
/** What a probe or refresh waits for the printer before it gives up. */
const peerTimeoutMs = 5_000;
const objectNames = ["print_stats", "virtual_sdcard", "toolhead", "extruder", "heater_bed", "gcode_move"];

export function seedPrinterState() {
  return {
    /** id -> Printer. */
    printers: new Map(),
    /** "host:port" (or "host") as the user types it -> "127.0.0.1:P" of a peer. */
    printerHosts: new Map(),
    /** What ListPrinterPresets answers; empty, as a server without its own presets. */
    printerPresets: [],
    /** "printerId|file name in lower case" -> GcodePreview, made by IndexGcodePreview (or a test). */
    gcodePreviews: new Map(),
  };
}

/**
 * The loopback "host:port" that a user's host and port lead to. Decided on the text and the table
 * alone: a name that is not in the table is refused before any look-up or connection.
 */
function routeTo(state, hostname, port) {
  const host = hostname.toLowerCase();
  if (loopbackHosts.has(host)) return `${host}:${port}`;
  const mapped = state.printerHosts.get(`${host}:${port}`) ?? state.printerHosts.get(host);
  if (mapped === undefined) throw new ConnectError(destinationRefused, Code.PermissionDenied);
  return mapped;
}

function parseMoonrakerUrl(text) {
  const trimmed = String(text ?? "").trim();
  const withScheme = /^[a-z][a-z0-9+.-]*:\/\//i.test(trimmed) ? trimmed : `http://${trimmed}`;
  let url;
  try {
    url = new URL(withScheme);
  } catch {
    throw new ConnectError("The Moonraker URL is not valid.", Code.InvalidArgument);
  }
  if ((url.protocol !== "http:" && url.protocol !== "https:") || url.hostname === "") {
    throw new ConnectError("The Moonraker URL is not valid.", Code.InvalidArgument);
  }
  return url;
}

function defaultPort(url) {
  return url.port !== "" ? url.port : url.protocol === "https:" ? "443" : "80";
}

function runtimeDefaults() {
  return { connectionState: "unknown", klipperState: "unknown", printState: "standby" };
}

function number(value) {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

function bytes(value) {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? BigInt(Math.trunc(value)) : 0n;
}

/*
 * Moonraker's objects as a PrinterRuntimeSnapshot:
 *   server info's klippy_state -> klipperState; an answer at all -> connectionState "connected"
 *   print_stats: state -> printState, filename -> fileName, print_duration -> printDurationSeconds,
 *     total_duration -> totalDurationSeconds, filament_used -> filamentUsedMm, message -> message,
 *     info.current_layer / info.total_layer -> currentLayer / totalLayers
 *   virtual_sdcard: progress -> progressRatio, file_path -> filePath,
 *     file_size / file_position -> fileSizeBytes / filePositionBytes
 *   toolhead.position [x, y, z, e] -> xMm, yMm, zMm, eMm
 *   extruder temperature / target -> hotendTempC / hotendTargetC; heater_bed's -> bedTempC / bedTargetC
 *   gcode_move: speed_factor -> speedFactor, extrude_factor -> flowFactor, speed (mm/min) / 60 -> speedMmS
 *   etaSeconds: the time left at the rate so far (print_duration / progress - print_duration)
 *   capturedAt: when the answer was read
 */
export function runtimeFromObjects(status, klippyState) {
  const stats = status.print_stats ?? {};
  const card = status.virtual_sdcard ?? {};
  const position = Array.isArray(status.toolhead?.position) ? status.toolhead.position : [];
  const move = status.gcode_move ?? {};
  const progress = number(card.progress);
  const printed = number(stats.print_duration);
  return {
    connectionState: "connected",
    klipperState: typeof klippyState === "string" && klippyState !== "" ? klippyState : "unknown",
    printState: typeof stats.state === "string" && stats.state !== "" ? stats.state : "standby",
    progressRatio: progress,
    currentLayer: Math.trunc(number(stats.info?.current_layer)),
    totalLayers: Math.trunc(number(stats.info?.total_layer)),
    xMm: number(position[0]),
    yMm: number(position[1]),
    zMm: number(position[2]),
    eMm: number(position[3]),
    hotendTempC: number(status.extruder?.temperature),
    hotendTargetC: number(status.extruder?.target),
    bedTempC: number(status.heater_bed?.temperature),
    bedTargetC: number(status.heater_bed?.target),
    speedFactor: number(move.speed_factor),
    flowFactor: number(move.extrude_factor),
    speedMmS: number(move.speed) / 60,
    fileName: typeof stats.filename === "string" ? stats.filename : "",
    filePath: typeof card.file_path === "string" ? card.file_path : "",
    fileSizeBytes: bytes(card.file_size),
    filePositionBytes: bytes(card.file_position),
    filamentUsedMm: number(stats.filament_used),
    printDurationSeconds: printed,
    totalDurationSeconds: number(stats.total_duration),
    etaSeconds: progress > 0 ? Math.max(0, printed / progress - printed) : 0,
    message: typeof stats.message === "string" ? stats.message : "",
    capturedAt: new Date().toISOString(),
  };
}

async function getJson(url, signal) {
  const response = await fetch(url, { signal });
  if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
  return (await response.json()).result ?? {};
}

/** Reads the printer's info and objects at `url` (the user's address) through the host table. */
async function readPrinter(state, url, signal) {
  const target = `http://${routeTo(state, url.hostname, defaultPort(url))}`;
  const timed = AbortSignal.any([signal, AbortSignal.timeout(peerTimeoutMs)]);
  try {
    const info = await getJson(`${target}/server/info`, timed);
    const objects = await getJson(`${target}/printer/objects/query?${objectNames.join("&")}`, timed);
    return runtimeFromObjects(objects.status ?? {}, info.klippy_state);
  } catch (error) {
    const reason = error?.cause?.code ?? error?.message ?? String(error);
    throw new ConnectError(`Could not reach Moonraker at ${url.origin}: ${reason}`, Code.Unavailable);
  }
}

function websocketUrlOf(url) {
  return `${url.protocol === "https:" ? "wss:" : "ws:"}//${url.host}/websocket`;
}

/** The first line the port at `endpoint` writes: an SSH server names itself there. */
function readBanner(state, endpoint) {
  const match = /^tcp:\/\/(\[[^\]]+\]|[^:/\s]+):(\d{1,5})$/i.exec(String(endpoint).trim());
  if (!match) throw new ConnectError("The SSH endpoint must read tcp://host:port.", Code.InvalidArgument);
  const [host, port] = routeTo(state, match[1], match[2]).split(/:(?=\d+$)/);
  return new Promise((resolve) => {
    const socket = netConnect({ host: host.replace(/^\[|\]$/g, ""), port: Number(port) });
    let text = "";
    const done = (probe) => {
      socket.destroy();
      resolve(probe);
    };
    socket.setTimeout(peerTimeoutMs, () => done({ state: "ssh_unreachable", error: "The SSH server did not answer in time.", serverBanner: "" }));
    socket.on("data", (chunk) => {
      text += chunk.toString("latin1");
      const end = text.indexOf("\n");
      if (end < 0) return;
      const line = text.slice(0, end).replace(/\r$/, "");
      if (line.startsWith("SSH-")) done({ state: "ssh_ready", error: "", serverBanner: line });
      else done({ state: "ssh_unreachable", error: "The server did not answer with an SSH banner.", serverBanner: "" });
    });
    socket.on("error", (error) => done({ state: "ssh_unreachable", error: error.message, serverBanner: "" }));
    socket.on("end", () => done({ state: "ssh_unreachable", error: "The SSH server closed the connection.", serverBanner: "" }));
  });
}

/** A printer a test puts straight into the state, as CreatePrinter would have stored it. */
export function seedPrinter(state, fields) {
  const at = new Date().toISOString();
  const printer = protobuf.create(printerSchema(), { id: randomUUID(), createdAt: at, updatedAt: at, ...fields });
  state.printers.set(printer.id, printer);
  return printer;
}

function storedPrinter(state, req) {
  const printer = state.printers.get(req.printerId ?? req.id);
  if (!printer || printer.archived || printer.organizationId !== req.organizationId || printer.workspaceId !== req.workspaceId) {
    throw new ConnectError("The printer was not found.", Code.NotFound);
  }
  return printer;
}

const previewKey = (printerId, fileName) => `${printerId}|${String(fileName).replace(/^\/+/, "").toLowerCase()}`;

let gcodeParser;
/** The interface's own G-code reader, bundled on first use as the benchmarks bundle theirs. */
async function parseGcodeOfInterface() {
  gcodeParser ??= import("../../bench/bundle.mjs").then(({ bundleModule }) => bundleModule("src/PrintersWorkspace/preview/gcode.ts", "gcode-standin"));
  return (await gcodeParser).parseGcode;
}

/** At most `maxBytes` of a printer's G-code file, through the host table; also the file's size. */
async function readGcodeFile(state, printer, fileName, maxBytes, signal) {
  const url = parseMoonrakerUrl(printer.baseUrl);
  const path = String(fileName).replace(/^\/+/, "").split("/").map(encodeURIComponent).join("/");
  const response = await fetch(`http://${routeTo(state, url.hostname, defaultPort(url))}/server/files/gcodes/${path}`, { signal });
  if (response.status === 404) throw new ConnectError(`The printer has no file ${fileName}.`, Code.NotFound);
  if (!response.ok) throw new ConnectError(`Could not read ${fileName} from the printer: ${response.status}`, Code.Unavailable);
  const size = Number(response.headers.get("content-length") ?? 0);
  const chunks = [];
  let read = 0;
  for await (const chunk of response.body) {
    const room = maxBytes - read;
    chunks.push(chunk.length > room ? chunk.subarray(0, room) : chunk);
    read += Math.min(chunk.length, room);
    if (read >= maxBytes) break;
  }
  return { bytes: Buffer.concat(chunks), size: size > 0 ? size : read };
}

/** The preview with only layers `start` … `end` (1-based, 0 for no bound) and at most `perLayer` segments each. */
function previewPart(preview, start, end, perLayer) {
  if (!start && !end && !perLayer) return preview;
  const layers = preview.layers
    .filter((layer) => (!start || layer.index >= start) && (!end || layer.index <= end))
    .map((layer) => ({ ...layer, segments: perLayer ? layer.segments.slice(0, perLayer) : layer.segments }));
  return protobuf.create(messageSchema("movrane.printers.v1.GcodePreview"), { ...preview, layers });
}

/** The data handlers with PrintersService added. */
export function withPrinterHandlers(state, handlers) {
  const service = "movrane.printers.v1.PrintersService";
  return {
    ...handlers,
    [service]: {
      ...handlers[service],
      listPrinters(req, context) {
        requireSignedIn(state, context);
        const printers = [...state.printers.values()].filter(
          (p) => !p.archived && p.organizationId === req.organizationId && p.workspaceId === req.workspaceId,
        );
        return { printers };
      },
      listPrinterPresets(_req, context) {
        requireSignedIn(state, context);
        return { presets: state.printerPresets };
      },
      async probeMoonraker(req, context) {
        requireSignedIn(state, context);
        const url = parseMoonrakerUrl(req.baseUrl);
        const runtime = await readPrinter(state, url, context.signal);
        return { baseUrl: url.origin, websocketUrl: websocketUrlOf(url), runtime };
      },
      createPrinter(req, context) {
        requireSignedIn(state, context);
        const given = req.printer;
        if (!given || given.baseUrl.trim() === "") throw new ConnectError("A Moonraker URL is needed.", Code.InvalidArgument);
        const at = new Date().toISOString();
        const printer = protobuf.create(printerSchema(), {
          ...given,
          id: randomUUID(),
          organizationId: req.organizationId,
          workspaceId: req.workspaceId,
          name: given.name.trim() || "Klipper printer",
          archived: false,
          connections: [],
          runtime: given.runtime ?? runtimeDefaults(),
          createdAt: at,
          updatedAt: at,
        });
        state.printers.set(printer.id, printer);
        return { printer };
      },
      async refreshPrinterSnapshot(req, context) {
        requireSignedIn(state, context);
        const printer = storedPrinter(state, req);
        printer.runtime = protobuf.create(runtimeSchema(), await readPrinter(state, parseMoonrakerUrl(printer.baseUrl), context.signal));
        printer.updatedAt = new Date().toISOString();
        return { printer };
      },
      archivePrinter(req, context) {
        requireSignedIn(state, context);
        const printer = storedPrinter(state, req);
        printer.archived = true;
        printer.updatedAt = new Date().toISOString();
        return {};
      },
      async savePrinterSshConnection(req, context) {
        requireSignedIn(state, context);
        const printer = storedPrinter(state, req);
        const probe = await readBanner(state, req.endpoint);
        const at = new Date().toISOString();
        const previous = printer.connections.find((c) => c.kind === "ssh");
        const connection = protobuf.create(messageSchema("movrane.printers.v1.PrinterConnection"), {
          id: previous?.id ?? randomUUID(),
          printerId: printer.id,
          kind: "ssh",
          displayName: "SSH",
          baseUrl: req.endpoint,
          authMode: req.authMode,
          enabled: req.enabled,
          lastState: probe.state,
          lastError: probe.error,
          lastConnectedAt: probe.state === "ssh_ready" ? at : (previous?.lastConnectedAt ?? ""),
          metadata: { username: req.username, gcode_path: req.gcodePath, klipper_config_path: req.klipperConfigPath },
          authSecretRef: req.authSecretRef,
        });
        printer.connections = [...printer.connections.filter((c) => c.kind !== "ssh"), connection];
        printer.updatedAt = at;
        return { printer, probe };
      },
      getGcodePreview(req, context) {
        requireSignedIn(state, context);
        const printer = storedPrinter(state, req);
        const preview = state.gcodePreviews.get(previewKey(printer.id, req.fileName));
        if (!preview) throw new ConnectError(`No preview was indexed for ${req.fileName}.`, Code.NotFound);
        return { preview: previewPart(preview, req.layerStart, req.layerEnd, req.maxSegmentsPerLayer) };
      },
      async indexGcodePreview(req, context) {
        requireSignedIn(state, context);
        const printer = storedPrinter(state, req);
        if (String(req.fileName).trim() === "") throw new ConnectError("A G-code file name is needed.", Code.InvalidArgument);
        const maxBytes = Number(req.maxBytes) > 0 ? Number(req.maxBytes) : 536_870_912;
        const maxSegments = Number(req.maxSegments) > 0 ? Number(req.maxSegments) : 15_000_000;
        const { bytes, size } = await readGcodeFile(state, printer, req.fileName, maxBytes, context.signal);
        const parseGcode = await parseGcodeOfInterface();
        const result = parseGcode(new Uint8Array(bytes), { maxRenderedSegments: maxSegments, maxRenderedSegmentsPerLayer: Number.MAX_SAFE_INTEGER });
        const at = new Date().toISOString();
        const preview = protobuf.create(messageSchema("movrane.printers.v1.GcodePreview"), {
          id: randomUUID(),
          printerId: printer.id,
          fileName: req.fileName,
          fileSizeBytes: BigInt(size),
          indexedBytes: BigInt(bytes.length),
          layerCount: result.layers.length,
          segmentCount: BigInt(result.segmentCount),
          totalExtrusionMm: result.totalExtrusionMm,
          bounds: result.bounds,
          status: bytes.length < size ? "partial" : "indexed",
          layers: result.layers,
          createdAt: at,
          updatedAt: at,
        });
        state.gcodePreviews.set(previewKey(printer.id, req.fileName), preview);
        return { preview };
      },
    },
  };
}

function rejectUpgrade(socket, status, text) {
  socket.end(`HTTP/1.1 ${status} ${text}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
}

function clampInterval(text) {
  const value = Number(text);
  return Number.isFinite(value) ? Math.min(120_000, Math.max(500, value)) : 10_000;
}

/**
 * The live socket at the base path + "/printers/v1/live": each upgrade is logged (`upgrades`), a
 * token not in `state.tokens` gets 401, an unknown printer 404. An accepted socket relays the
 * printer's status pushes as {printerId, runtime} (protobuf JSON), at least every `intervalMs`,
 * and {"type":"error"} while the printer is down. Controls: `refuse(n)`, `drop()`, `sendRaw(text)`.
 */
export function printerLive(state, apiPrefix) {
  const server = new ws.WebSocketServer({ noServer: true });
  const upgrades = [];
  const sessions = new Set();
  let refusals = 0;

  function relay(socket, printer, intervalMs) {
    let peer = null;
    let status = null;
    let klippyState = printer.runtime?.klipperState ?? "unknown";
    const send = (value) => socket.readyState === ws.WebSocket.OPEN && socket.send(JSON.stringify(value));
    const sendRuntime = () => {
      const runtime = protobuf.create(runtimeSchema(), runtimeFromObjects(status, klippyState));
      printer.runtime = runtime;
      send({ printerId: printer.id, runtime: protobuf.toJson(runtimeSchema(), runtime) });
    };
    const down = () => send({ type: "error", error: unreachableText });

    function connectPeer() {
      let target;
      try {
        const url = parseMoonrakerUrl(printer.baseUrl);
        target = `ws://${routeTo(state, url.hostname, defaultPort(url))}/websocket`;
      } catch {
        down();
        return;
      }
      const current = new ws.WebSocket(target, { handshakeTimeout: Math.min(intervalMs, peerTimeoutMs) });
      peer = current;
      current.on("open", () => {
        const objects = Object.fromEntries(objectNames.map((name) => [name, null]));
        current.send(JSON.stringify({ jsonrpc: "2.0", id: 1, method: "printer.objects.subscribe", params: { objects } }));
        current.send(JSON.stringify({ jsonrpc: "2.0", id: 2, method: "server.info" }));
      });
      current.on("message", (data) => {
        let message;
        try {
          message = JSON.parse(String(data));
        } catch {
          return;
        }
        if (message.id === 1 && message.result) {
          status = message.result.status ?? {};
          sendRuntime();
        } else if (message.id === 2 && message.result) {
          klippyState = message.result.klippy_state ?? klippyState;
        } else if (message.method === "notify_status_update" && status) {
          mergeStatus(status, message.params?.[0] ?? {});
          sendRuntime();
        }
      });
      current.on("error", () => {});
      current.on("close", () => {
        if (peer !== current) return;
        peer = null;
        status = null;
        down();
      });
    }

    connectPeer();
    const timer = setInterval(() => {
      if (peer === null) connectPeer();
      else if (status !== null) sendRuntime();
    }, intervalMs);
    const session = {
      socket,
      end() {
        clearInterval(timer);
        const last = peer;
        peer = null;
        last?.terminate();
      },
    };
    sessions.add(session);
    socket.on("close", () => {
      session.end();
      sessions.delete(session);
    });
    socket.on("error", () => {});
  }

  return {
    upgrades,
    /** Handles an upgrade at the live path; false for any other path. */
    upgrade(req, socket, head) {
      const url = new URL(req.url ?? "/", "http://standin");
      if (url.pathname !== `${apiPrefix}${livePath}`) return false;
      upgrades.push({ path: url.pathname, query: Object.fromEntries(url.searchParams) });
      if (refusals > 0) {
        refusals -= 1;
        rejectUpgrade(socket, 503, "Service Unavailable");
        return true;
      }
      if (!state.tokens.has(url.searchParams.get("access_token") ?? "")) {
        rejectUpgrade(socket, 401, "Unauthorized");
        return true;
      }
      const printer = state.printers.get(url.searchParams.get("printerId") ?? "");
      if (
        !printer ||
        printer.archived ||
        printer.organizationId !== url.searchParams.get("organizationId") ||
        printer.workspaceId !== url.searchParams.get("workspaceId")
      ) {
        rejectUpgrade(socket, 404, "Not Found");
        return true;
      }
      const intervalMs = clampInterval(url.searchParams.get("intervalMs"));
      server.handleUpgrade(req, socket, head, (client) => relay(client, printer, intervalMs));
      return true;
    },
    /** The next `count` upgrades answer 503. */
    refuse(count) {
      refusals = count;
    },
    /** Closes every live socket (the interface sees a drop). */
    drop() {
      for (const session of sessions) {
        session.end();
        session.socket.terminate();
      }
    },
    /** Sends `text` as it is on every live socket. */
    sendRaw(text) {
      for (const session of sessions) session.socket.send(text);
    },
    openSockets() {
      return [...sessions].filter((s) => s.socket.readyState === ws.WebSocket.OPEN).length;
    },
    reset() {
      this.drop();
      upgrades.length = 0;
      refusals = 0;
    },
  };
}

function mergeStatus(target, change) {
  for (const [key, value] of Object.entries(change)) {
    if (typeof value === "object" && value !== null && !Array.isArray(value) && typeof target[key] === "object" && target[key] !== null) {
      mergeStatus(target[key], value);
    } else {
      target[key] = value;
    }
  }
}
