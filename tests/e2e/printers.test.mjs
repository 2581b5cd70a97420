// The Printers workspace's live stream in the real window: from the app's own origin the socket
// goes to the server's address with the session's token, and the peer's pushes reach the dashboard.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startStandin } from "../standin/standin.mjs";
import { seedPrinter } from "../standin/printers.mjs";
import { startPrinterPeer } from "../peers/printer_peer.mjs";
import { Harness } from "./lib/harness.mjs";
import { sessionRecord } from "./lib/session.mjs";

const workspaceId = "6f0c2a1e-4b7d-4e2a-9c3f-1d2e3f4a5b6c";
const printerId = "7d1e9a40-1c2b-4d3e-8f90-a1b2c3d4e5f6";
let H;
let standin;
let peer;

before(async () => {
  standin = await startStandin();
  peer = await startPrinterPeer();
  const { state } = standin;
  state.tokens.add("tok");
  state.workspaces.clear();
  state.workspaces.set(workspaceId, { id: workspaceId, organizationId: "org-demo", name: "Print farm", description: "", ownerUserId: "user-demo" });
  state.moduleVisibility = [{ moduleId: "printers", visible: true }];
  state.printerHosts.set("my-voron.local:7125", `127.0.0.1:${peer.port}`);
  seedPrinter(state, {
    id: printerId,
    organizationId: "org-demo",
    workspaceId,
    name: "Vor",
    baseUrl: "http://my-voron.local:7125",
    websocketUrl: "ws://my-voron.local:7125/websocket",
    machineKind: "fdm_corexy",
  });
  H = await Harness.start();
  await H.signIn(standin.apiUrl, sessionRecord({ permissions: ["module:printers:view", "module:home:view"] }), workspaceId);
  await H.driver.waitFor(`return document.querySelector('.rail-button[data-module="printers"]') !== null;`);
});

after(async () => {
  await H?.stop();
  await standin?.close();
  await peer?.close();
});

test("the selected printer's stream reaches the server with the session's token and feeds the dashboard", async () => {
  await H.click('.rail-button[data-module="printers"]');
  await H.driver.waitFor(`return document.querySelector('.printers-card[data-printer="${printerId}"]') !== null;`);
  await H.click(`.printers-card[data-printer="${printerId}"]`);
  await H.driver.waitFor(`return document.querySelector('.printers-stream[data-stream="live"]') !== null;`);
  const upgrades = standin.printerLive.upgrades;
  assert.equal(upgrades.length, 1);
  assert.deepEqual(upgrades[0], {
    path: "/api/printers/v1/live",
    query: { organizationId: "org-demo", workspaceId, printerId, intervalMs: "10000", access_token: "tok" },
  });
  peer.push({ extruder: { temperature: 215.4, target: 215 }, print_stats: { state: "printing", filename: "cube.gcode" } });
  await H.driver.waitFor(
    `const text = (name) => document.querySelector('[data-tile="' + name + '"]')?.textContent ?? "";
     return text("hotend").includes("215.4 / 215 °C") && text("file").includes("cube.gcode");`,
  );
  assert.equal(standin.printerLive.upgrades.length, 1, "one socket, never a second");
});
