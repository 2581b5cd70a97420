// The stand-in's PrintersService against a real printer peer: the host table, the objects mapped to
// a runtime snapshot, scoping, archiving, the SSH banner probe and the live socket with its controls.
import { after, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:net";
import { connect, ws } from "./deps.mjs";
import { startStandin } from "./standin.mjs";
import { failure, standinClient } from "./client.mjs";
import { destinationRefused } from "./handlers.mjs";
import { sshBanner, startPrinterPeer } from "../peers/printer_peer.mjs";

const { Code } = connect;
const scope = { organizationId: "org-demo", workspaceId: "0b9c3a52-6f1d-4c37-9d0e-2f6a8b1c4d5e" };
let standin;
let peer;
let printers;

before(async () => {
  standin = await startStandin();
  peer = await startPrinterPeer();
  printers = standinClient(standin.apiUrl, "movrane.printers.v1.PrintersService");
});
after(async () => {
  await standin.close();
  await peer.close();
});
beforeEach(() => {
  standin.reset();
  standin.state.tokens.add("t");
  standin.state.printerHosts.set("my-voron.local:7125", `127.0.0.1:${peer.port}`);
  peer.reset();
});

async function addVoron(name = "Vor") {
  const probe = await printers.probeMoonraker({ ...scope, baseUrl: "http://my-voron.local:7125" });
  const { printer } = await printers.createPrinter({
    ...scope,
    printer: { name, baseUrl: probe.baseUrl, websocketUrl: probe.websocketUrl, runtime: probe.runtime, machineKind: "fdm_corexy" },
  });
  return printer;
}

describe("probe and snapshots", () => {
  it("probes a mapped name at its peer and maps the objects to a snapshot", async () => {
    peer.set({
      print_stats: { state: "printing", filename: "cube.gcode", print_duration: 600, filament_used: 1234.5, info: { current_layer: 3, total_layer: 40 } },
      virtual_sdcard: { file_path: "/home/pi/printer_data/gcodes/cube.gcode", progress: 0.25, file_size: 9_007_199_254_740_993, file_position: 2048 },
      toolhead: { position: [10.5, 20.25, 0.6, 33.125] },
      extruder: { temperature: 215.4, target: 215 },
      heater_bed: { temperature: 59.8, target: 60 },
      gcode_move: { speed_factor: 1.1, extrude_factor: 0.95, speed: 3000 },
    });
    const probe = await printers.probeMoonraker({ ...scope, baseUrl: "http://my-voron.local:7125" });
    assert.equal(probe.baseUrl, "http://my-voron.local:7125");
    assert.equal(probe.websocketUrl, "ws://my-voron.local:7125/websocket");
    const r = probe.runtime;
    assert.deepEqual(
      [r.connectionState, r.klipperState, r.printState, r.progressRatio, r.currentLayer, r.totalLayers, r.fileName, r.filePath],
      ["connected", "ready", "printing", 0.25, 3, 40, "cube.gcode", "/home/pi/printer_data/gcodes/cube.gcode"],
    );
    assert.deepEqual([r.xMm, r.yMm, r.zMm, r.eMm, r.hotendTempC, r.hotendTargetC, r.bedTempC, r.bedTargetC], [10.5, 20.25, 0.6, 33.125, 215.4, 215, 59.8, 60]);
    assert.deepEqual([r.speedFactor, r.flowFactor, r.speedMmS, r.filamentUsedMm, r.printDurationSeconds, r.etaSeconds], [1.1, 0.95, 50, 1234.5, 600, 1800]);
    assert.equal(typeof r.fileSizeBytes, "bigint");
    assert.equal(r.filePositionBytes, 2048n);
    assert.notEqual(r.capturedAt, "");
    assert.ok(peer.requests.some((q) => q.path === "/printer/objects/query" && q.query.includes("print_stats")));
  });

  it("refuses a name outside the table before any connection, and reports a silent or refusing printer", async () => {
    for (const baseUrl of ["http://printer.local:7125", "http://my-voron.local:7126", "http://10.0.0.5"]) {
      const error = await failure(printers.probeMoonraker({ ...scope, baseUrl }));
      assert.equal(error.code, Code.PermissionDenied);
      assert.equal(error.rawMessage, destinationRefused);
    }
    assert.deepEqual(peer.requests, []);
    assert.equal((await failure(printers.probeMoonraker({ ...scope, baseUrl: "ftp://x" }))).code, Code.InvalidArgument);
    peer.refuse();
    const refused = await failure(printers.probeMoonraker({ ...scope, baseUrl: "http://my-voron.local:7125" }));
    assert.equal(refused.code, Code.Unavailable);
    assert.match(refused.rawMessage, /^Could not reach Moonraker at http:\/\/my-voron.local:7125: /);
  });

  it("lists per organisation and workspace, refreshes from the peer and archives", async () => {
    const printer = await addVoron();
    assert.equal(printer.runtime.printState, "standby");
    assert.equal((await printers.listPrinters(scope)).printers.length, 1);
    assert.equal((await printers.listPrinters({ ...scope, workspaceId: "another" })).printers.length, 0);
    assert.equal((await printers.listPrinters({ ...scope, organizationId: "org-other" })).printers.length, 0);

    peer.set({ print_stats: { state: "paused", filename: "cube.gcode" } });
    const refreshed = await printers.refreshPrinterSnapshot({ ...scope, printerId: printer.id });
    assert.equal(refreshed.printer.runtime.printState, "paused");
    assert.equal((await printers.listPrinters(scope)).printers[0].runtime.fileName, "cube.gcode");
    assert.equal((await failure(printers.refreshPrinterSnapshot({ ...scope, workspaceId: "another", printerId: printer.id }))).code, Code.NotFound);

    await printers.archivePrinter({ ...scope, id: printer.id });
    assert.deepEqual((await printers.listPrinters(scope)).printers, []);
    assert.equal((await failure(printers.refreshPrinterSnapshot({ ...scope, printerId: printer.id }))).code, Code.NotFound);
    assert.equal((await failure(printers.archivePrinter({ ...scope, id: printer.id }))).code, Code.NotFound);
  });

  it("answers the presets a test sets, none by default, and needs a signed-in caller", async () => {
    assert.deepEqual((await printers.listPrinterPresets(scope)).presets, []);
    standin.state.printerPresets = [{ id: "p1", manufacturer: "Acme", model: "One", sortOrder: 5 }];
    assert.deepEqual((await printers.listPrinterPresets(scope)).presets.map((p) => p.id), ["p1"]);
    standin.state.tokens.clear();
    assert.equal((await failure(printers.listPrinters(scope))).code, Code.Unauthenticated);
    assert.equal((await failure(printers.probeMoonraker({ ...scope, baseUrl: "http://my-voron.local:7125" }))).code, Code.Unauthenticated);
  });
});

describe("SSH connection", () => {
  const ssh = (printerId, endpoint) =>
    printers.savePrinterSshConnection({
      ...scope,
      printerId,
      endpoint,
      username: "pi",
      authMode: "private_key",
      authSecretRef: "printer-key",
      enabled: true,
      gcodePath: "~/printer_data/gcodes",
      klipperConfigPath: "~/printer_data/config/printer.cfg",
    });

  it("reads the banner of a mapped port and keeps one ssh connection with its settings", async () => {
    const printer = await addVoron();
    standin.state.printerHosts.set("pi.local:2222", `127.0.0.1:${peer.sshPort}`);
    const first = await ssh(printer.id, "tcp://pi.local:2222");
    assert.deepEqual([first.probe.state, first.probe.serverBanner, first.probe.error], ["ssh_ready", sshBanner, ""]);
    const [connection] = first.printer.connections;
    assert.deepEqual(
      [connection.kind, connection.baseUrl, connection.authMode, connection.authSecretRef, connection.lastState, connection.enabled],
      ["ssh", "tcp://pi.local:2222", "private_key", "printer-key", "ssh_ready", true],
    );
    assert.deepEqual(connection.metadata, { username: "pi", gcode_path: "~/printer_data/gcodes", klipper_config_path: "~/printer_data/config/printer.cfg" });

    // A port nobody listens on: the system's text, and still one ssh connection.
    const closed = createServer();
    await new Promise((resolve) => closed.listen(0, "127.0.0.1", resolve));
    const freePort = closed.address().port;
    await new Promise((resolve) => closed.close(resolve));
    standin.state.printerHosts.set("pi.local:2223", `127.0.0.1:${freePort}`);
    const second = await ssh(printer.id, "tcp://pi.local:2223");
    assert.equal(second.probe.state, "ssh_unreachable");
    assert.match(second.probe.error, /ECONNREFUSED/);
    assert.deepEqual(second.printer.connections.map((c) => [c.kind, c.lastState, c.id]), [["ssh", "ssh_unreachable", connection.id]]);
  });

  it("refuses unmapped hosts and endpoints that are not tcp://host:port", async () => {
    const printer = await addVoron();
    const refused = await failure(ssh(printer.id, "tcp://pi.local:22"));
    assert.deepEqual([refused.code, refused.rawMessage], [Code.PermissionDenied, destinationRefused]);
    for (const endpoint of ["pi.local:22", "ssh://pi.local:22", "tcp://pi.local"]) {
      assert.equal((await failure(ssh(printer.id, endpoint))).code, Code.InvalidArgument, endpoint);
    }
    assert.equal((await failure(ssh("nope", "tcp://127.0.0.1:22"))).code, Code.NotFound);
  });
});

describe("live socket", () => {
  const liveUrl = (query) => `${standin.apiUrl.replace(/^http/, "ws")}/printers/v1/live?${new URLSearchParams(query)}`;

  /** Opens a socket; resolves with its messages (parsed where JSON) and close, or the refusal's status. */
  function open(query) {
    return new Promise((resolve) => {
      const socket = new ws.WebSocket(liveUrl(query));
      const messages = [];
      const waiters = [];
      const closed = new Promise((done) => socket.on("close", done));
      socket.on("unexpected-response", (_req, res) => resolve({ status: res.statusCode }));
      socket.on("error", () => {});
      socket.on("message", (data) => {
        const text = String(data);
        let value = text;
        try {
          value = JSON.parse(text);
        } catch {
          // Raw text stays as it came.
        }
        messages.push(value);
        for (const waiter of waiters.splice(0)) waiter();
      });
      socket.on("open", () =>
        resolve({
          socket,
          messages,
          closed,
          async next(test) {
            for (;;) {
              const found = messages.find(test);
              if (found) return found;
              await new Promise((wake) => waiters.push(wake));
            }
          },
        }),
      );
    });
  }

  it("logs each upgrade, refuses bad tokens and unknown printers, and honours refusals", async () => {
    const printer = await addVoron();
    const query = { ...scope, printerId: printer.id, intervalMs: "10000", access_token: "t" };
    assert.equal((await open({ ...query, access_token: "wrong" })).status, 401);
    assert.equal((await open({ ...query, printerId: "unknown" })).status, 404);
    assert.equal((await open({ ...query, workspaceId: "another" })).status, 404);
    standin.printerLive.refuse(2);
    assert.equal((await open(query)).status, 503);
    assert.equal((await open(query)).status, 503);
    const live = await open(query);
    assert.ok(live.socket);
    live.socket.close();
    assert.equal(standin.printerLive.upgrades.length, 6);
    assert.deepEqual(standin.printerLive.upgrades[5], { path: "/api/printers/v1/live", query });
    standin.reset();
    assert.deepEqual(standin.printerLive.upgrades, []);
  });

  it("relays the peer's pushes as protobuf JSON with 64-bit fields as text", async () => {
    const printer = await addVoron();
    const live = await open({ ...scope, printerId: printer.id, intervalMs: "10000", access_token: "t" });
    const first = await live.next((m) => m.printerId === printer.id);
    assert.equal(first.runtime.printState, "standby");
    peer.push({ extruder: { temperature: 215.4, target: 215 }, print_stats: { filename: "cube.gcode", state: "printing" }, virtual_sdcard: { file_size: 9_007_199_254_740_993 } });
    const pushed = await live.next((m) => m.runtime?.fileName === "cube.gcode");
    assert.deepEqual([pushed.runtime.hotendTempC, pushed.runtime.hotendTargetC, pushed.runtime.printState], [215.4, 215, "printing"]);
    assert.equal(pushed.runtime.fileSizeBytes, "9007199254740992");
    assert.equal((await printers.listPrinters(scope)).printers[0].runtime.fileName, "cube.gcode", "the stored printer follows the stream");
    live.socket.close();
  });

  it("reports a printer that went down, sends raw text and drops sockets", async () => {
    const printer = await addVoron();
    const live = await open({ ...scope, printerId: printer.id, intervalMs: "500", access_token: "t" });
    await live.next((m) => m.printerId === printer.id);
    peer.refuse();
    assert.deepEqual(await live.next((m) => m.type === "error"), { type: "error", error: "Printer is not reachable." });
    const errors = live.messages.length;
    // While the printer stays down, the error comes again each interval.
    await live.next((m, i) => i >= errors && m.type === "error");
    peer.refuse(false);
    await live.next((m, i) => i > errors && m.printerId === printer.id);
    standin.printerLive.sendRaw("not json");
    assert.equal(await live.next((m) => m === "not json"), "not json");
    assert.equal(standin.printerLive.openSockets(), 1);
    standin.printerLive.drop();
    await live.closed;
    assert.equal(standin.printerLive.openSockets(), 0);
  });
});

describe("G-code previews", () => {
  it("indexes a file from the printer with the interface's reader, then serves it by name in any case", async () => {
    const printer = await addVoron();
    const missing = await failure(printers.getGcodePreview({ ...scope, printerId: printer.id, fileName: "Parts/Cube.gcode" }));
    assert.equal(missing.code, Code.NotFound);
    const { preview } = await printers.indexGcodePreview({ ...scope, printerId: printer.id, fileName: "Parts/Cube.gcode", maxBytes: 536_870_912n, maxSegments: 15_000_000n });
    assert.deepEqual([preview.layerCount, preview.segmentCount, preview.status, preview.fileName], [2, 8n, "indexed", "Parts/Cube.gcode"]);
    assert.ok(Math.abs(preview.totalExtrusionMm - 3.2) < 1e-9);
    assert.deepEqual(preview.layers.map((l) => [l.index, l.zMm, l.segments.length]), [[1, 0.2, 4], [2, 0.4, 4]]);
    assert.equal(preview.fileSizeBytes, preview.indexedBytes);
    assert.ok(peer.requests.some((r) => r.path === "/server/files/gcodes/Parts/Cube.gcode"));
    const served = await printers.getGcodePreview({ ...scope, printerId: printer.id, fileName: "parts/cube.GCODE" });
    assert.equal(served.preview.id, preview.id);
    const part = await printers.getGcodePreview({ ...scope, printerId: printer.id, fileName: "Parts/Cube.gcode", layerStart: 2, layerEnd: 2, maxSegmentsPerLayer: 1 });
    assert.deepEqual(part.preview.layers.map((l) => [l.index, l.segments.length]), [[2, 1]]);
  });

  it("reads at most maxBytes, and refuses missing files and unmapped printers", async () => {
    const printer = await addVoron();
    const { preview } = await printers.indexGcodePreview({ ...scope, printerId: printer.id, fileName: "cube.gcode", maxBytes: 200n, maxSegments: 15_000_000n });
    assert.equal(preview.status, "partial");
    assert.equal(preview.indexedBytes, 200n);
    assert.ok(preview.fileSizeBytes > 200n);
    assert.equal((await failure(printers.indexGcodePreview({ ...scope, printerId: printer.id, fileName: "nope.gcode" }))).code, Code.NotFound);
    standin.state.printerHosts.clear();
    const refused = await failure(printers.indexGcodePreview({ ...scope, printerId: printer.id, fileName: "cube.gcode" }));
    assert.deepEqual([refused.code, refused.rawMessage], [Code.PermissionDenied, destinationRefused]);
  });
});
