// The flow editor in the real window: a palette click, a dragged card, a drawn connection and the
// grid key by WebDriver's pointer and keys, then a restart that finds the flow as it was left.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startStandin } from "../standin/standin.mjs";
import { Harness } from "./lib/harness.mjs";
import { signInWindow } from "./lib/session.mjs";
import { demoWorkspace } from "../standin/handlers.mjs";

let H;
let standin;
const workspace = `org-demo:${demoWorkspace.id}`;
const flowsKey = `quelvar.flows.userFlows.v1:${workspace}`;
const activeKey = `quelvar.flows.activeFlowId.v1:${workspace}`;

before(async () => {
  standin = await startStandin();
  standin.state.tokens.add("tok");
  H = await Harness.start();
  await signInWindow(H, standin.apiUrl, "/flows");
  await H.driver.waitFor(`return document.querySelector(".flows-first") !== null && localStorage.getItem("movrane.activeWorkspaceId") === ${JSON.stringify(demoWorkspace.id)};`);
});

after(async () => {
  await H?.stop();
  await standin?.close();
});

const storedFlow = () =>
  H.run(`const id = localStorage.getItem(args[1]); return JSON.parse(localStorage.getItem(args[0]) ?? "[]").find((f) => f.id === id) ?? null;`, flowsKey, activeKey);

/** The viewport point of the middle of the first element matching `selector`. */
const middle = (selector) =>
  H.run(`const box = document.querySelector(args[0]).getBoundingClientRect(); return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];`, selector);

/** A pointer drag through WebDriver, in small steps, between two viewport points. */
async function drag([x1, y1], [x2, y2]) {
  const steps = Array.from({ length: 8 }, (_, i) => ({
    type: "pointerMove", origin: "viewport", duration: 0, x: Math.round(x1 + ((x2 - x1) * (i + 1)) / 8), y: Math.round(y1 + ((y2 - y1) * (i + 1)) / 8),
  }));
  const actions = [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [
    { type: "pointerMove", origin: "viewport", duration: 0, x: x1, y: y1 }, { type: "pointerDown", button: 0 }, ...steps, { type: "pointerUp", button: 0 },
  ] }];
  await H.driver.request("POST", H.driver.sessionPath("/actions"), { actions });
  await H.driver.request("DELETE", H.driver.sessionPath("/actions"));
}

/** A click on the palette item `templateId`, scrolled into view first. */
async function paletteClick(templateId) {
  const selector = `.flows-palette button[data-template-id="${templateId}"]`;
  await H.run(`document.querySelector(args[0]).scrollIntoView({ block: "center" }); return true;`, selector);
  await H.clickWith(selector);
}

async function press(value) {
  const actions = [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value }, { type: "keyUp", value }] }];
  await H.driver.request("POST", H.driver.sessionPath("/actions"), { actions });
  await H.driver.request("DELETE", H.driver.sessionPath("/actions"));
}

test("draws a flow by pointer and keys, and finds it as it was after a restart", async () => {
  await H.click(".flows-templates li:last-child button");
  await H.driver.waitFor(`return document.querySelector('[data-testid="flow-canvas"]') !== null;`);
  await paletteClick("trigger-manual");
  await paletteClick("request-http");
  await H.driver.waitFor(`return document.querySelectorAll(".flows-node").length === 2 && document.querySelectorAll(".flows-line").length === 1;`);
  await press("\uE00C");
  await paletteClick("end-success");
  await H.driver.waitFor(`return document.querySelectorAll(".flows-node").length === 3;`);
  let flow = await storedFlow();
  const [start, http, end] = flow.nodes;
  assert.deepEqual(flow.connections.map((c) => [c.from, c.to]), [[start.id, http.id]]);
  assert.deepEqual([end.x, end.y], [start.x + 72, start.y]);

  // Drag the end card 200 right and 250 down, then draw a line from the request to it.
  const from = await middle(`.flows-node[data-node-id="${end.id}"] .flows-node-type`);
  await drag(from, [from[0] + 200, from[1] + 250]);
  await H.driver.waitFor(`return JSON.parse(localStorage.getItem(${JSON.stringify(flowsKey)}))[0].nodes[2].y === ${end.y + 250};`);
  await drag(await middle(`.flows-node[data-node-id="${http.id}"] .flows-port-out`), await middle(`.flows-node[data-node-id="${end.id}"] .flows-port-in`));
  await H.driver.waitFor(`return document.querySelectorAll(".flows-line").length === 2;`);
  flow = await storedFlow();
  assert.deepEqual([flow.nodes[2].x, flow.nodes[2].y], [end.x + 200, end.y + 250]);
  assert.match(flow.connections[1].id, new RegExp(`^edge:${http.id}:output-0:${end.id}:[0-9a-f-]{36}$`));

  await press("g");
  await H.driver.waitFor(`return document.querySelector(".flows-canvas").dataset.grid === "false";`);

  // Closed as a user closes it, so the page's storage is written out; then started again.
  await H.relaunch();
  await H.run(`history.replaceState(null, "", "/flows"); location.reload(); return true;`);
  await H.driver.waitFor(`return document.querySelectorAll(".flows-node").length === 3;`);
  const shown = await H.run(
    `return {
       title: document.querySelector(".flows-title")?.textContent,
       cards: [...document.querySelectorAll(".flows-node")].map((c) => [c.dataset.nodeId, c.style.left, c.style.top]),
       lines: [...document.querySelectorAll(".flows-line")].map((l) => l.dataset.connectionId),
     };`,
  );
  const kept = await storedFlow();
  assert.deepEqual(kept, flow);
  assert.deepEqual(shown, {
    title: "Untitled Flow 1",
    cards: flow.nodes.map((n) => [n.id, `${n.x}px`, `${n.y}px`]),
    lines: flow.connections.map((c) => c.id),
  });
});
