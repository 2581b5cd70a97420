// Local previews in the real window: a G-code file handed to the viewer's file input by script
// (WebDriver cannot drive the GTK chooser) is read by the module worker from the app's own assets.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, test } from "node:test";
import { startStandin } from "../standin/standin.mjs";
import { seedPrinter } from "../standin/printers.mjs";
import { Harness } from "./lib/harness.mjs";
import { sessionRecord } from "./lib/session.mjs";

const workspaceId = "6f0c2a1e-4b7d-4e2a-9c3f-1d2e3f4a5b6c";
const printerId = "7d1e9a40-1c2b-4d3e-8f90-a1b2c3d4e5f6";
const fixture = readFileSync(new URL("../../ui/src/PrintersWorkspace/preview/fixtures/cube20.gcode", import.meta.url), "utf8");
let H;
let standin;

before(async () => {
  standin = await startStandin();
  const { state } = standin;
  state.tokens.add("tok");
  state.workspaces.clear();
  state.workspaces.set(workspaceId, { id: workspaceId, organizationId: "org-demo", name: "Print farm", description: "", ownerUserId: "user-demo" });
  state.moduleVisibility = [{ moduleId: "printers", visible: true }];
  seedPrinter(state, { id: printerId, organizationId: "org-demo", workspaceId, name: "Vor", baseUrl: "http://my-voron.local:7125", machineKind: "fdm_corexy" });
  H = await Harness.start();
  await H.run(
    `localStorage.setItem("quelvar.desktop.serverUrl", args[0]);
     localStorage.setItem("movrane.authSession", args[1]);
     localStorage.setItem("movrane.activeWorkspaceId", args[2]);
     localStorage.setItem("movrane.printers.workspaceSettings", JSON.stringify({ liveStreamEnabled: false, autoRefreshEnabled: false }));
     location.reload();
     return true;`,
    standin.apiUrl,
    sessionRecord({ permissions: ["module:printers:view", "module:home:view"] }),
    workspaceId,
  );
  await H.driver.waitFor(`return document.querySelector('.rail-button[data-module="printers"]') !== null;`);
});

after(async () => {
  await H?.stop();
  await standin?.close();
});

test("a local G-code file is read by the worker with its progress", async () => {
  await H.click('.rail-button[data-module="printers"]');
  await H.driver.waitFor(`return document.querySelector('.printers-card[data-printer="${printerId}"]') !== null;`);
  await H.click(`.printers-card[data-printer="${printerId}"]`);
  await H.click('[data-section="viewer"]');
  await H.driver.waitFor(`return document.querySelector('.printers-viewer input[type="file"]') !== null;`);
  await H.run(
    `window.__messages = [];
     const line = document.querySelector(".printers-message");
     new MutationObserver(() => line.textContent && window.__messages.push(line.textContent)).observe(line, { childList: true, characterData: true, subtree: true });
     const input = document.querySelector('.printers-viewer input[type="file"]');
     const transfer = new DataTransfer();
     transfer.items.add(new File([args[0]], "cube20.gcode"));
     input.files = transfer.files;
     input.dispatchEvent(new Event("change", { bubbles: true }));
     return true;`,
    fixture,
  );
  await H.driver.waitFor(`return (window.__messages ?? []).some((m) => m.startsWith("Loaded local preview: 100 layers."));`, 60);
  const seen = await H.run(`return window.__messages;`);
  assert.equal(seen[0], "Reading cube20.gcode...");
  assert.ok(seen.some((m) => /^Parsing G-code\.\.\. \d+%$/.test(m)), seen.join(" | "));
  const webgl = await H.run(`return document.querySelector(".printers-scene canvas") !== null;`);
  // Without WebGL in this web view the viewer says so; the worker path above holds either way.
  if (!webgl) assert.equal(await H.run(`return document.querySelector(".printers-scene-note")?.textContent ?? "";`), "3D preview needs WebGL, which is not available here.");
});
