// Print and model previews in real Chromium (software WebGL) with the real workers, against the
// stand-in and a printer peer: local G-code and models, the server's indexing of the active file,
// and every view mode drawing something.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { startRun } from "./harness.mjs";
import { sessionRecord } from "../lib/session.mjs";
import { seedPrinter } from "../../standin/printers.mjs";
import { startPrinterPeer } from "../../peers/printer_peer.mjs";

const workspaceId = "6f0c2a1e-4b7d-4e2a-9c3f-1d2e3f4a5b6c";
const printerId = "7d1e9a40-1c2b-4d3e-8f90-a1b2c3d4e5f6";
const fixtures = new URL("../../../ui/src/PrintersWorkspace/preview/fixtures/", import.meta.url);
let run;
let peer;
let tab;

before(async () => {
  run = await startRun({ flags: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"] });
  peer = await startPrinterPeer();
});
after(async () => {
  await run?.close();
  await peer?.close();
});
beforeEach(() => {
  run.standin.reset();
  peer.reset();
  const { state } = run.standin;
  state.tokens.add("tok");
  state.workspaces.clear();
  state.workspaces.set(workspaceId, { id: workspaceId, organizationId: "org-demo", name: "Print farm", description: "", ownerUserId: "user-demo" });
  state.moduleVisibility = [{ moduleId: "printers", visible: true }];
  state.printerHosts.set("my-voron.local:7125", `127.0.0.1:${peer.port}`);
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

function seedVor(filePath = "") {
  seedPrinter(run.standin.state, {
    id: printerId,
    organizationId: "org-demo",
    workspaceId,
    name: "Vor",
    baseUrl: "http://my-voron.local:7125",
    websocketUrl: "ws://my-voron.local:7125/websocket",
    machineKind: "fdm_corexy",
    buildVolumeXMm: 220,
    buildVolumeYMm: 220,
    buildVolumeZMm: 250,
    runtime: { connectionState: "connected", printState: filePath ? "printing" : "standby", filePath },
  });
}

async function openViewer({ liveStream = false } = {}) {
  tab = await run.open(`${run.pageOrigin}/`, {
    storage: {
      "movrane.authSession": sessionRecord({ permissions: ["module:printers:view", "module:home:view"] }),
      "movrane.activeWorkspaceId": workspaceId,
      "movrane.printers.workspaceSettings": JSON.stringify({ liveStreamEnabled: liveStream, autoRefreshEnabled: false }),
    },
  });
  const { page } = tab;
  await page.click('.rail-button[data-module="printers"]');
  await page.locator(".printers-card", { hasText: "Vor" }).click();
  await page.locator('[data-section="viewer"]').click();
  await page.waitForSelector(".printers-viewer");
  await page.evaluate(() => {
    window.__messages = [];
    const line = document.querySelector(".printers-message");
    new MutationObserver(() => line.textContent && window.__messages.push(line.textContent)).observe(line, { childList: true, characterData: true, subtree: true });
  });
  return page;
}

const messages = (page) => page.evaluate(() => window.__messages);
const waitMessage = (page, text) => page.locator(".printers-message", { hasText: text }).waitFor({ timeout: 60_000 });
const choose = (page, name, buffer) => page.locator('.printers-viewer input[type="file"]').setInputFiles({ name, mimeType: "application/octet-stream", buffer });

/** Whether the scene's canvas shows more than its background. */
function drawn(page) {
  return page.evaluate(() => {
    const canvas = document.querySelector(".printers-scene canvas");
    const copy = document.createElement("canvas");
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext("2d");
    context.drawImage(canvas, 0, 0);
    const data = context.getImageData(0, 0, copy.width, copy.height).data;
    const colours = new Set();
    for (let i = 0; i < data.length; i += 4 * 97) colours.add(`${data[i]},${data[i + 1]},${data[i + 2]}`);
    return colours.size;
  });
}

describe("local files", () => {
  it("reads the sliced cube in the worker with its progress, and every view mode draws it", async () => {
    seedVor();
    const page = await openViewer();
    // The file's bytes are moved to the worker, not copied: after the send the page's buffer is empty.
    await page.evaluate(() => {
      const send = Worker.prototype.postMessage;
      window.__sent = [];
      Worker.prototype.postMessage = function (message, transfer) {
        const buffers = (Array.isArray(transfer) ? transfer : []).filter((b) => b instanceof ArrayBuffer);
        const before = buffers.map((b) => b.byteLength);
        send.call(this, message, transfer);
        window.__sent.push({ before, after: buffers.map((b) => b.byteLength), bytes: message.bytes === buffers[0] });
      };
    });
    const cube = readFileSync(new URL("cube20.gcode", fixtures));
    await choose(page, "cube20.gcode", cube);
    // Some of its layers have more than 140 paths, so the message goes on to say how many are drawn.
    await waitMessage(page, "Loaded local preview: 100 layers.");
    const seen = await messages(page);
    assert.equal(seen[0], "Reading cube20.gcode...");
    assert.ok(seen.includes("Parsing G-code outside the UI thread..."));
    assert.ok(seen.some((m) => /^Parsing G-code\.\.\. \d+%$/.test(m)), seen.join(" | "));
    assert.match(seen.at(-1), /^Loaded local preview: 100 layers\. Optimized canvas uses \d+ rendered paths from \d+ parsed paths\.$/);
    assert.deepEqual(await page.evaluate(() => window.__sent), [{ before: [cube.length], after: [0], bytes: true }]);
    await page.getByText("Layer 100 / 100").waitFor();
    for (const mode of ["ghost", "path", "solid"]) {
      await page.locator(".printers-viewer-bar select").first().selectOption(mode);
      await page.waitForSelector(`.printers-scene[data-mode="${mode}"]`);
      assert.ok((await drawn(page)) > 3, `${mode} draws more than the background`);
      await page.locator(".printers-scene").screenshot({ path: `${process.env.TMPDIR ?? "/tmp"}/quelvar-preview-${mode}.png` });
    }
  });

  it("thins 2,000 layers of 200 extrusions to 220,000 drawn paths", async () => {
    seedVor();
    const page = await openViewer();
    const lines = ["M83"];
    for (let layer = 1; layer <= 2000; layer += 1) {
      lines.push(`G1 Z${(layer * 0.2).toFixed(1)}`);
      for (let i = 0; i < 200; i += 1) lines.push(i % 2 === 0 ? "G1 X10 E0.1" : "G1 X0 E0.1");
    }
    await choose(page, "tower.gcode", Buffer.from(lines.join("\n")));
    await waitMessage(page, "Loaded local preview: 2000 layers. Optimized canvas uses 220000 rendered paths from 400000 parsed paths.");
  });

  it("draws 100,000 of a 300,000-triangle STL, with the model's progress", async () => {
    seedVor();
    const page = await openViewer();
    const count = 300_000;
    const stl = Buffer.alloc(84 + count * 50);
    stl.writeUInt32LE(count, 80);
    for (let t = 0; t < count; t += 1) {
      const at = 84 + t * 50 + 12;
      const x = t % 1000;
      const y = Math.floor(t / 1000);
      [x, y, 0, x + 1, y, 0, x, y + 1, 1].forEach((v, k) => stl.writeFloatLE(v / 10, at + k * 4));
    }
    await choose(page, "plate.stl", stl);
    await page.locator("[data-model-info]").waitFor({ timeout: 60_000 });
    assert.equal(await page.locator("[data-model-info]").textContent(), "1 mesh(es): 100000 of 300000 triangles drawn.");
    assert.ok((await messages(page)).includes("Preparing 1 mesh(es) for canvas..."));
    assert.ok((await drawn(page)) > 3, "the model is drawn");
  });

  it("refuses other files", async () => {
    seedVor();
    const page = await openViewer();
    await choose(page, "part.obj", Buffer.from("o part"));
    await waitMessage(page, "Open a G-code, 3MF, or STL file.");
  });
});

describe("the server's preview", () => {
  it("indexes the active file once, by its name in the G-code folder", async () => {
    seedVor("/home/pi/printer_data/gcodes/Parts/Cube.gcode");
    const page = await openViewer();
    await waitMessage(page, "Indexed 2 layers for Parts/Cube.gcode.");
    const get = run.standin.callsTo("GetGcodePreview");
    const index = run.standin.callsTo("IndexGcodePreview");
    assert.equal(get[0].request.fileName, "Parts/Cube.gcode");
    assert.equal(index.length, 1);
    assert.deepEqual([index[0].request.fileName, index[0].request.maxBytes, index[0].request.maxSegments], ["Parts/Cube.gcode", "536870912", "15000000"]);
    await page.getByText("Layer 2 / 2").waitFor();
    await page.locator('[data-section="dashboard"]').click();
    await page.locator('[data-section="viewer"]').click();
    await page.getByText("Layer 2 / 2").waitFor();
    assert.equal(run.standin.callsTo("IndexGcodePreview").length, 1);
  });
});
