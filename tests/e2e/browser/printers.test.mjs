// The Printers workspace in real Chromium against the stand-in and a printer peer: the workspace
// gate, adding a printer, presets, the live stream and its fallback to polling, stream errors,
// refresh, SSH settings and dropping a printer.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startRun } from "./harness.mjs";
import { sessionRecord } from "../lib/session.mjs";
import { seedPrinter } from "../../standin/printers.mjs";
import { sshBanner, startPrinterPeer } from "../../peers/printer_peer.mjs";

const workspaceId = "6f0c2a1e-4b7d-4e2a-9c3f-1d2e3f4a5b6c";
let run;
let peer;
let tab;

before(async () => {
  run = await startRun();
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
  state.printerHosts.set("pi.local:2222", `127.0.0.1:${peer.sshPort}`);
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

const session = sessionRecord({ permissions: ["module:printers:view", "module:home:view"] });

async function open({ storage = {} } = {}) {
  tab = await run.open(`${run.pageOrigin}/`, {
    storage: { "movrane.authSession": session, "movrane.activeWorkspaceId": workspaceId, ...storage },
  });
  await tab.page.click('.rail-button[data-module="printers"]');
  await tab.page.waitForSelector(".printers");
  return tab.page;
}

const message = (page) => page.locator(".printers-message");
const calls = (method) => run.standin.callsTo(method);
const printersCalls = () => run.standin.calls.filter((c) => c.path.includes("movrane.printers.v1.PrintersService/"));

/** A printer saved in the stand-in, as the add form would have saved it. */
function seedVor() {
  return seedPrinter(run.standin.state, {
    id: "7d1e9a40-1c2b-4d3e-8f90-a1b2c3d4e5f6",
    organizationId: "org-demo",
    workspaceId,
    name: "Vor",
    baseUrl: "http://my-voron.local:7125",
    websocketUrl: "ws://my-voron.local:7125/websocket",
    machineKind: "fdm_corexy",
    manufacturer: "Voron",
    model: "2.4 300",
  }).id;
}

async function selectVor(page) {
  await page.locator(".printers-card", { hasText: "Vor" }).click();
  await page.waitForSelector(".printers-dashboard");
}

/** Every text the status line shows from now on, recorded in the page. */
async function recordMessages(page) {
  await page.evaluate(() => {
    window.__messages = [];
    const line = document.querySelector(".printers-message");
    new MutationObserver(() => {
      const text = line.textContent;
      if (text !== "") window.__messages.push(text);
    }).observe(line, { childList: true, characterData: true, subtree: true });
  });
  return () => page.evaluate(() => window.__messages);
}

async function until(test, what, timeoutMs = 10_000) {
  for (const end = Date.now() + timeoutMs; Date.now() < end; ) {
    if (await test()) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.fail(`timed out waiting for ${what}`);
}

describe("workspace gate", () => {
  it("a local workspace shows why, refuses actions and calls nothing", async () => {
    run.standin.state.workspaces.clear();
    const page = await open({ storage: { "movrane.activeWorkspaceId": "workspace:default" } });
    await page.getByText("Backend workspace is not ready for printers.").waitFor();
    await page.getByLabel("Moonraker URL").fill("http://my-voron.local:7125");
    await page.getByRole("button", { name: "Save printer" }).click();
    assert.equal(await message(page).textContent(), "Backend workspace is not ready. Open a synced workspace and try again.");
    assert.deepEqual(printersCalls(), []);
  });
});

describe("adding a printer", () => {
  it("refuses a blank URL, then probes and saves one named after its host", async () => {
    const page = await open();
    await page.getByRole("button", { name: "Save printer" }).click();
    assert.equal(await message(page).textContent(), "Enter a Moonraker, Mainsail, or Fluidd URL.");
    assert.equal(calls("ProbeMoonraker").length, 0);
    const seen = await recordMessages(page);
    await page.getByLabel("Moonraker URL").fill("http://my-voron.local:7125");
    await page.getByRole("button", { name: "Save printer" }).click();
    await page.locator(".printers-message", { hasText: "Printer saved: Idle." }).waitFor();
    assert.deepEqual(await seen(), ["Connecting to Moonraker through backend...", "Printer saved: Idle."]);
    assert.equal(calls("ProbeMoonraker")[0].request.baseUrl, "http://my-voron.local:7125");
    const created = calls("CreatePrinter")[0].request;
    assert.equal(created.printer.name, "my voron local");
    assert.equal(created.printer.baseUrl, "http://my-voron.local:7125");
    assert.equal(created.workspaceId, workspaceId);
    assert.equal(await page.getByLabel("Moonraker URL").inputValue(), "");
    await page.locator(".printers-card", { hasText: "my voron local" }).waitFor();
  });

  it("offers the built-ins in their order; a preset and a kind fill the machine", async () => {
    const page = await open();
    const preset = page.getByLabel("Printer preset");
    await until(async () => calls("ListPrinterPresets").length > 0, "the presets");
    assert.deepEqual(await preset.locator("option").evaluateAll((options) => options.map((o) => o.textContent)), [
      "Elegoo Neptune 3 Max", "Elegoo Neptune 4 Max", "Prusa MK4", "Creality Ender 3 S1", "Voron 2.4 300", "Bambu Lab X1 Carbon", "3D Labs CoreXY 300", "Elegoo Saturn 3", "Custom printer",
    ]);
    await preset.selectOption("voron-2-4-300");
    const values = () => Promise.all(["Machine kind", "Build X (mm)", "Build Y (mm)", "Build Z (mm)", "Nozzle (mm)", "Y direction"].map((l) => page.getByLabel(l).inputValue()));
    assert.deepEqual(await values(), ["fdm_corexy", "300", "300", "300", "0.4", "back"]);
    await page.getByLabel("Machine kind").selectOption({ label: "Resin / MSLA" });
    assert.equal(await preset.inputValue(), "custom-printer");
    assert.deepEqual(await values(), ["resin_msla", "218", "122", "250", "0.4", "front"]);
    assert.equal(await page.getByLabel("Y direction").locator("option:checked").textContent(), "Y+ goes to front");
  });
});

describe("live stream", () => {
  it("opens one socket on the server's address with the session's token and shows the peer's pushes", async () => {
    const printerId = seedVor();
    const page = await open();
    await selectVor(page);
    await until(() => run.standin.printerLive.openSockets() === 1, "the live socket");
    const upgrades = run.standin.printerLive.upgrades;
    assert.equal(upgrades.length, 1);
    assert.deepEqual(upgrades[0], {
      path: "/api/printers/v1/live",
      query: { organizationId: "org-demo", workspaceId, printerId, intervalMs: "10000", access_token: "tok" },
    });
    await page.locator(".printers-stream[data-stream=live]").waitFor();
    peer.push({ extruder: { temperature: 215.4, target: 215 }, print_stats: { state: "printing", filename: "cube.gcode" } });
    await page.locator('[data-tile="hotend"]', { hasText: "215.4 / 215 °C" }).waitFor();
    await page.locator('[data-tile="file"]', { hasText: "cube.gcode" }).waitFor();
    assert.equal(await page.locator(".printers-dashboard .printers-state").textContent(), "Printing");
  });

  it("polls while no socket is open and stops asking the printer once one opens", async () => {
    seedVor();
    const page = await open({ storage: { "movrane.printers.workspaceSettings": JSON.stringify({ refreshIntervalMs: 1000 }) } });
    await selectVor(page);
    await until(() => run.standin.printerLive.openSockets() === 1, "the first socket");
    run.standin.printerLive.refuse(3);
    const before = calls("RefreshPrinterSnapshot").length;
    run.standin.printerLive.drop();
    // The attempts come after 1, 2, 4 and 8 seconds, the last one accepted; the page polls meanwhile.
    await until(() => calls("RefreshPrinterSnapshot").length >= before + 2, "polling while closed");
    await until(() => run.standin.printerLive.openSockets() === 1, "the socket after three refusals", 30_000);
    assert.equal(run.standin.printerLive.upgrades.length, 5);
    await page.locator(".printers-stream[data-stream=live]").waitFor();
    const settled = calls("RefreshPrinterSnapshot").length;
    const lists = calls("ListPrinters").length;
    await until(() => calls("ListPrinters").length >= lists + 2, "the list still polled");
    assert.ok(calls("RefreshPrinterSnapshot").length <= settled + 1, "the printer is no longer asked while the socket is open");
  });

  it("opens no socket with the setting off", async () => {
    seedVor();
    const page = await open({ storage: { "movrane.printers.workspaceSettings": JSON.stringify({ liveStreamEnabled: false, refreshIntervalMs: 1000 }) } });
    await selectVor(page);
    await until(() => calls("RefreshPrinterSnapshot").length >= 1, "polling");
    assert.deepEqual(run.standin.printerLive.upgrades, []);
    assert.equal(await page.locator(".printers-stream").getAttribute("data-stream"), "off");
  });

  it("shows a stream error once until its text changes", async () => {
    seedVor();
    const page = await open();
    await selectVor(page);
    await until(() => run.standin.printerLive.openSockets() === 1, "the live socket");
    const seen = await recordMessages(page);
    for (let i = 0; i < 3; i += 1) run.standin.printerLive.sendRaw(JSON.stringify({ type: "error", error: "Printer is not reachable." }));
    run.standin.printerLive.sendRaw("not json");
    run.standin.printerLive.sendRaw(JSON.stringify({ type: "error", error: "Printer went away." }));
    await page.locator(".printers-message", { hasText: "Live printer stream: Printer went away." }).waitFor();
    assert.deepEqual(await seen(), ["Live printer stream: Printer is not reachable.", "Live printer stream: Printer went away."]);
    assert.equal(run.standin.printerLive.openSockets(), 1, "what it cannot read leaves the socket open");
  });
});

describe("refresh", () => {
  it("runs once at a time and shows each failure's text", async () => {
    seedVor();
    const page = await open();
    await selectVor(page);
    const seen = await recordMessages(page);
    run.standin.fault("RefreshPrinterSnapshot", { delayMs: 2000, count: 1 });
    const before = calls("RefreshPrinterSnapshot").length;
    const refresh = page.getByRole("button", { name: "Refresh", exact: true });
    await refresh.click();
    await refresh.click();
    await page.locator(".printers-message", { hasText: "Vor refreshed." }).waitFor();
    assert.deepEqual(await seen(), ["Refreshing printer data...", "Refresh is already running.", "Vor refreshed."]);
    assert.equal(calls("RefreshPrinterSnapshot").length, before + 1);

    run.standin.fault("RefreshPrinterSnapshot", { code: "Unavailable", message: "boom", detail: { msg: "Printer timed out." }, count: 1 });
    await refresh.click();
    await page.locator(".printers-message", { hasText: "Printer timed out." }).waitFor();
    run.standin.fault("RefreshPrinterSnapshot", { code: "Unavailable", message: "", count: 1 });
    await refresh.click();
    await page.locator(".printers-message", { hasText: "Could not connect to printer." }).waitFor();
  });
});

describe("SSH settings and dropping", () => {
  it("saves the SSH endpoint after its banner and keeps only the secret's reference", async () => {
    const printerId = seedVor();
    const page = await open();
    await selectVor(page);
    await page.locator('[data-section="settings"]').click();
    await page.getByLabel("SSH host").fill("ssh://pi.local:2222");
    await page.getByLabel("Secret reference").fill("vault/printers/vor");
    await page.getByRole("button", { name: "Save SSH settings" }).click();
    await page.locator(".printers-message", { hasText: `SSH endpoint saved: ssh_ready (${sshBanner}).` }).waitFor();
    const sent = calls("SavePrinterSshConnection")[0].request;
    assert.deepEqual(
      [sent.printerId, sent.endpoint, sent.username, sent.authMode, sent.authSecretRef, sent.gcodePath, sent.klipperConfigPath],
      [printerId, "tcp://pi.local:2222", "pi", "private_key", "vault/printers/vor", "~/printer_data/gcodes", "~/printer_data/config/printer.cfg"],
    );
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem("movrane.printers.workspaceSettings")));
    assert.deepEqual(Object.keys(stored.sshConnections), [printerId]);
    assert.equal(stored.sshConnections[printerId].keyReference, "vault/printers/vor");
    assert.deepEqual(Object.keys(stored.sshConnections[printerId]).sort(), ["authMode", "enabled", "gcodePath", "host", "keyReference", "klipperConfigPath", "port", "username"]);
  });

  it("asks before dropping: cancelled calls nothing, confirmed drops it", async () => {
    seedVor();
    const page = await open();
    await selectVor(page);
    // The inspector starts narrow on a window this small.
    await page.getByRole("complementary", { name: "Printer details" }).getByRole("button", { name: "Wide panel" }).click();
    const drop = page.getByRole("button", { name: "Drop Vor printer account" });
    await drop.click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Cancel" }).click();
    assert.equal(calls("ArchivePrinter").length, 0);
    await drop.click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Drop printer" }).click();
    await page.locator(".printers-message", { hasText: "Vor printer account was dropped from this workspace." }).waitFor();
    assert.equal(calls("ArchivePrinter").length, 1);
    assert.equal(await page.locator(".printers-card").count(), 0);
  });
});
