// The flow editor in Chromium against the stand-in: the first visit and the built-in templates,
// adding nodes by click, after a node and by drag, drawing connections, tidying, group frames,
// the keys, the delete cascade, a reload, and a browser that refuses to store the flows.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startRun } from "./harness.mjs";
import { sessionRecord } from "../lib/session.mjs";
import { demoWorkspace } from "../../standin/handlers.mjs";

let run;
let tab;
before(async () => {
  run = await startRun();
});
after(() => run?.close());
beforeEach(() => {
  run.standin.reset();
  run.standin.state.tokens.add("tok");
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

const workspace = `org-demo:${demoWorkspace.id}`;
const flowsKey = `quelvar.flows.userFlows.v1:${workspace}`;
const activeKey = `quelvar.flows.activeFlowId.v1:${workspace}`;
const dirtyKey = `quelvar.flows.dirtyFlowIds.v1:${workspace}`;

/** The Flows module, optionally with flows already stored for the demo workspace. */
async function open({ flows, active, initScripts = [] } = {}) {
  const storage = { "movrane.authSession": sessionRecord() };
  if (flows) storage[flowsKey] = JSON.stringify(flows);
  if (active) storage[activeKey] = active;
  tab = await run.open(`${run.pageOrigin}/flows`, { storage, initScripts });
  const { page } = tab;
  await page.waitForFunction((id) => localStorage.getItem("movrane.activeWorkspaceId") === id, demoWorkspace.id);
  await page.waitForSelector(".flows-body > *");
  return page;
}

const stored = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? "[]"), flowsKey);
async function activeFlow(page) {
  const id = await page.evaluate((key) => localStorage.getItem(key), activeKey);
  return (await stored(page)).find((f) => f.id === id);
}
const positions = (flow) => flow.nodes.map((n) => [n.x, n.y]);

const node = (id, templateId, x, y, extra = {}) => ({ id, templateId, x, y, ...extra });
const link = (id, from, to, fromPort = "output-0") => ({ id, from, fromPort, to, toPort: "input" });
const seeded = (nodes, connections = [], groups = []) => ({ id: "flow:seeded", name: "Seeded", nodes, connections, groups });

/** Scrolls the canvas so its view centre sits at canvas point (x, y) at 100 %. */
async function centreView(page, x, y) {
  await page.locator(".flows-canvas-view").evaluate((view, [cx, cy]) => {
    view.scrollLeft = cx - view.clientWidth / 2;
    view.scrollTop = cy - view.clientHeight / 2;
  }, [x, y]);
}

/** The page point of canvas point (x, y). */
async function pagePoint(page, x, y) {
  const box = await page.getByTestId("flow-canvas").boundingBox();
  const zoom = Number((await page.locator(".flows-zoom").textContent()).replace("%", "")) / 100;
  return { x: box.x + x * zoom, y: box.y + y * zoom };
}

/** A pointer drag in small steps between two page points. */
async function drag(page, from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 8 });
  await page.mouse.up();
}

const card = (page, id) => page.locator(`.flows-node[data-node-id="${id}"]`);
const centreOf = async (locator) => {
  const box = await locator.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
};
const paletteItem = (page, label) => page.getByRole("button", { name: `Add ${label}`, exact: true });

describe("library and templates", () => {
  it("offers the templates on a first visit, opens a blank flow and numbers a template's flow after it", async () => {
    const page = await open();
    await page.getByText("Start with a template or create a blank flow").waitFor();
    await page.getByRole("button", { name: /^Blank flow/ }).click();
    assert.equal(await page.locator(".flows-title").textContent(), "Untitled Flow 1");
    assert.equal(await page.locator(".flows-node").count(), 0);

    await page.getByRole("button", { name: "All flows" }).click();
    await page.getByRole("tab", { name: "Templates" }).click();
    await page.getByRole("button", { name: /^Request monitor/ }).click();
    assert.equal(await page.locator(".flows-title").textContent(), "Request Monitor 2");
    const flow = await activeFlow(page);
    assert.match(flow.id, /^flow:request-monitor:[0-9a-f-]{36}$/);
    assert.equal(flow.status, "draft");
    assert.equal(await page.locator(".flows-node").count(), 6);

    await page.getByRole("button", { name: "All flows" }).click();
    const row = page.locator(`tr[data-flow-id="${flow.id}"]`);
    assert.equal(await row.getByRole("combobox").inputValue(), "draft");
    assert.match(await row.textContent(), /Created from template just now/);
    await row.getByRole("combobox").selectOption("published");
    await page.getByRole("tab", { name: "Published" }).click();
    assert.deepEqual(await page.locator(".flows-table tbody .flows-link").allTextContents(), ["Request Monitor 2"]);
  });

  it("deletes a flow only after asking", async () => {
    const page = await open({ flows: [seeded([]), { ...seeded([]), id: "flow:other", name: "Other" }] });
    await page.getByRole("button", { name: "Delete Seeded" }).click();
    await page.getByText("Delete the flow “Seeded”?").waitFor();
    await page.getByRole("button", { name: "Cancel" }).click();
    assert.equal((await stored(page)).length, 2);
    await page.getByRole("button", { name: "Delete Seeded" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
    await page.waitForFunction((key) => JSON.parse(localStorage.getItem(key)).length === 1, flowsKey);
    assert.deepEqual((await stored(page)).map((f) => f.name), ["Other"]);
  });
});

describe("adding nodes", () => {
  it("places palette clicks around the view centre, three across", async () => {
    const page = await open({ flows: [seeded([])], active: "flow:seeded" });
    await centreView(page, 500, 400);
    for (let i = 0; i < 4; i += 1) {
      await paletteItem(page, "Set variable").click();
      await page.keyboard.press("Escape");
    }
    assert.deepEqual(positions(await activeFlow(page)), [[458, 358], [494, 358], [530, 358], [458, 394]]);
    assert.equal((await activeFlow(page)).connections.length, 0);
  });

  it("adds after the selected If / Else, stacked and joined from its free outputs", async () => {
    const page = await open({ flows: [seeded([node("if", "logic-if", 100, 100)])], active: "flow:seeded" });
    for (let i = 0; i < 3; i += 1) {
      await card(page, "if").click();
      await paletteItem(page, "Set variable").click();
    }
    const flow = await activeFlow(page);
    assert.deepEqual(positions(flow).slice(1), [[310, 100], [310, 250], [310, 400]]);
    assert.deepEqual(flow.connections.map((c) => [c.from, c.to === flow.nodes[flow.connections.indexOf(c) + 1].id, c.label, c.tone]), [
      ["if", true, "True", "teal"], ["if", true, "False", "coral"], ["if", true, "True", "teal"],
    ]);
    // The new node is selected.
    assert.equal(await card(page, flow.nodes[3].id).getAttribute("aria-pressed"), "true");
  });

  it("centres a dragged palette item on the drop point, and ignores foreign drops", async () => {
    const page = await open({ flows: [seeded([])], active: "flow:seeded" });
    await paletteItem(page, "Send Email").dragTo(page.getByTestId("flow-canvas"), { targetPosition: { x: 600, y: 300 } });
    await page.waitForFunction(() => document.querySelectorAll(".flows-node").length === 1);
    const flow = await activeFlow(page);
    assert.deepEqual([flow.nodes[0].templateId, flow.nodes[0].x, flow.nodes[0].y], ["notify-email", 558, 258]);

    await page.getByTestId("flow-canvas").evaluate((canvas) => {
      for (const [type, value] of [["text/plain", "notify-email"], ["application/x-movrane-flow-node", "no-such-item"]]) {
        const data = new DataTransfer();
        data.setData(type, value);
        canvas.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: data, clientX: 300, clientY: 300 }));
      }
    });
    assert.equal((await activeFlow(page)).nodes.length, 1);
  });
});

describe("connections, tidy and frames", () => {
  it("draws a connection from True, replaces it when drawn again and ignores a release on its own node", async () => {
    const page = await open({ flows: [seeded([node("if", "logic-if", 100, 100), node("b", "data-variable", 400, 100)])], active: "flow:seeded" });
    const trueOut = card(page, "if").locator('.flows-port-out[data-output="0"]');
    const input = card(page, "b").locator(".flows-port-in");
    await drag(page, await centreOf(trueOut), await centreOf(input));
    let flow = await activeFlow(page);
    assert.equal(flow.connections.length, 1);
    assert.match(flow.connections[0].id, /^edge:if:output-0:b:[0-9a-f-]{36}$/);
    assert.equal(flow.connections[0].label, "True");

    await drag(page, await centreOf(trueOut), await centreOf(input));
    flow = await activeFlow(page);
    assert.equal(flow.connections.length, 1);

    await drag(page, await centreOf(trueOut), await centreOf(card(page, "if").locator(".flows-port-in")));
    await drag(page, await centreOf(card(page, "if").locator('.flows-port-out[data-output="1"]')), await pagePoint(page, 700, 600));
    assert.equal((await activeFlow(page)).connections.length, 1);
    assert.equal(await page.locator(".flows-line").count(), 1);
  });

  it("tidies a flow with a cycle into distinct places and scrolls to the top left", async () => {
    const nodes = [node("a", "data-variable", 100, 100), node("b", "data-variable", 100, 300), node("c", "data-variable", 100, 500)];
    const page = await open({ flows: [seeded(nodes, [link("ab", "a", "b"), link("bc", "b", "c"), link("cb", "c", "b")])], active: "flow:seeded" });
    await centreView(page, 700, 700);
    await page.getByRole("button", { name: "Tidy up layout" }).click();
    await page.waitForFunction((key) => JSON.parse(localStorage.getItem(key))[0].nodes[1].x === 290, flowsKey);
    const placed = positions(await activeFlow(page));
    assert.deepEqual(placed.map(([x]) => x), [80, 290, 500]);
    assert.equal(new Set(placed.map((p) => p.join())).size, 3);
    assert.deepEqual(await page.locator(".flows-canvas-view").evaluate((v) => [v.scrollLeft, v.scrollTop]), [0, 0]);
  });

  it("grows the canvas past a far node, moves a frame with its pins and keeps its minimum size", async () => {
    const nodes = [node("far", "data-variable", 2000, 100), node("p1", "data-variable", 160, 160), node("p2", "data-variable", 300, 200)];
    const group = { id: "group:g", label: "Checks", x: 120, y: 120, width: 560, height: 260, pinnedNodeIds: ["p1", "p2"] };
    const page = await open({ flows: [seeded(nodes, [], [group])], active: "flow:seeded" });
    assert.equal(await page.getByTestId("flow-canvas").evaluate((c) => c.style.width), "2304px");

    const label = await centreOf(page.locator(".flows-group-label"));
    await drag(page, label, { x: label.x + 40, y: label.y + 20 });
    let flow = await activeFlow(page);
    assert.deepEqual(positions(flow).slice(1), [[200, 180], [340, 220]]);
    assert.deepEqual([flow.groups[0].x, flow.groups[0].y], [160, 140]);

    const handle = await centreOf(page.locator(".flows-group-resize"));
    await drag(page, handle, { x: handle.x - 460, y: handle.y - 210 });
    flow = await activeFlow(page);
    assert.deepEqual([flow.groups[0].width, flow.groups[0].height], [260, 132]);
  });

  it("deletes a pinned node with both its connections and its pin", async () => {
    const nodes = [node("a", "data-variable", 100, 400), node("b", "data-variable", 200, 200), node("c", "data-variable", 500, 400)];
    const group = { id: "group:g", label: "Group 1", x: 120, y: 120, width: 560, height: 260, pinnedNodeIds: ["b"] };
    const page = await open({ flows: [seeded(nodes, [link("ab", "a", "b"), link("bc", "b", "c")], [group])], active: "flow:seeded" });
    await card(page, "b").click();
    await page.keyboard.press("Delete");
    const flow = await activeFlow(page);
    assert.deepEqual([flow.nodes.map((n) => n.id), flow.connections, flow.groups[0].pinnedNodeIds], [["a", "c"], [], []]);
  });
});

describe("keys", () => {
  it("toggles the grid, zooms, and opens and closes the shortcuts list", async () => {
    const page = await open({ flows: [seeded([node("a", "data-variable", 100, 100)])], active: "flow:seeded" });
    const grid = () => page.locator(".flows-canvas").getAttribute("data-grid");
    const zoom = () => page.locator(".flows-zoom").textContent();
    assert.equal(await grid(), "true");
    await page.keyboard.press("g");
    assert.equal(await grid(), "false");

    await page.keyboard.press("Control+=");
    assert.equal(await zoom(), "110%");
    for (let i = 0; i < 7; i += 1) await page.keyboard.press("Control++");
    assert.equal(await zoom(), "160%");
    await page.keyboard.press("Control+0");
    assert.equal(await zoom(), "100%");

    for (const key of ["?", "Shift+/"]) {
      await page.keyboard.press(key);
      await page.getByRole("dialog", { name: "Keyboard shortcuts" }).waitFor();
      assert.equal(await page.locator(".flows-shortcuts tr").count(), 17);
      await page.keyboard.press("Escape");
      await page.getByRole("dialog", { name: "Keyboard shortcuts" }).waitFor({ state: "detached" });
    }

    await page.getByRole("tab", { name: "Settings" }).click();
    const name = page.getByLabel("Name", { exact: true });
    await name.fill("");
    await name.pressSequentially("gggm");
    assert.equal(await name.inputValue(), "gggm");
    await page.getByRole("tab", { name: "Builder" }).click();
    assert.equal(await grid(), "false", "typing in a field toggles nothing");
    assert.equal(await page.locator(".flows-minimap").count(), 1);
    assert.equal((await activeFlow(page)).name, "gggm");
  });

  it("closes the shortcuts list before the inspector", async () => {
    const page = await open({ flows: [seeded([node("a", "data-variable", 100, 100)])], active: "flow:seeded" });
    await card(page, "a").dblclick();
    const inspector = page.getByRole("complementary", { name: "Inspector" });
    await inspector.waitFor();
    await card(page, "a").focus();
    await page.keyboard.press("?");
    await page.getByRole("dialog", { name: "Keyboard shortcuts" }).waitFor();
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "Keyboard shortcuts" }).waitFor({ state: "detached" });
    assert.equal(await inspector.isVisible(), true);
    await page.keyboard.press("Escape");
    await inspector.waitFor({ state: "detached" });
  });
});

describe("local copies", () => {
  it("keeps flows, positions, groups and the open flow over a reload", async () => {
    // Made here, not seeded: the harness would seed the stored flows again on the reload.
    const page = await open();
    await page.getByRole("button", { name: /^Blank flow/ }).click();
    await centreView(page, 500, 400);
    await paletteItem(page, "Manual run").click();
    await paletteItem(page, "HTTP Request").click();
    await page.getByRole("button", { name: "Add group" }).click();
    const a = await card(page, (await activeFlow(page)).nodes[0].id);
    const from = await centreOf(a);
    await drag(page, from, { x: from.x - 100, y: from.y - 100 });
    const before = await activeFlow(page);
    assert.deepEqual(await page.evaluate((key) => JSON.parse(localStorage.getItem(key)), dirtyKey), [before.id]);

    await page.reload();
    await page.waitForSelector(".flows-node");
    assert.equal(await page.locator(".flows-title").textContent(), "Untitled Flow 1");
    assert.deepEqual(await activeFlow(page), before);
    for (const n of before.nodes) {
      assert.deepEqual(await card(page, n.id).evaluate((c) => [c.style.left, c.style.top]), [`${n.x}px`, `${n.y}px`]);
    }
    assert.equal(before.groups[0].pinnedNodeIds.length, 1);
    assert.equal(await page.locator(".flows-node").count(), 2);
    assert.equal(await page.locator(".flows-group").count(), 1);
    assert.equal(await page.locator(".flows-line").count(), 1);
  });

  it("says once that the browser refuses to keep the flows, and goes on editing", async () => {
    const refuse = () => {
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        if (String(key).startsWith("quelvar.flows.userFlows.v1:")) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
        return setItem.call(this, key, value);
      };
    };
    const page = await open({ flows: [seeded([])], active: "flow:seeded", initScripts: [refuse] });
    const notice = page.getByRole("alert").filter({ hasText: "Flows could not be saved in this browser's storage; unsynced changes will be lost when the page closes." });
    await centreView(page, 500, 400);
    await paletteItem(page, "Set variable").click();
    await notice.waitFor();
    await page.getByRole("button", { name: "Dismiss" }).click();
    await paletteItem(page, "Set variable").click();
    await paletteItem(page, "Set variable").click();
    assert.equal(await page.locator(".flows-node").count(), 3);
    assert.equal(await notice.count(), 0);
  });
});

describe("connection lines", () => {
  it("edits a line's text with Enter or a double click, and deletes it with ×, right click or Delete", async () => {
    const nodes = [node("a", "data-variable", 100, 100), node("b", "data-variable", 400, 100), node("c", "data-variable", 400, 300)];
    const links = [link("ab", "a", "b"), link("ac", "a", "c"), link("bc", "b", "c")];
    const page = await open({ flows: [seeded(nodes, links)], active: "flow:seeded" });
    /** The page point halfway along a line (a straight one has no box to click in). */
    const halfway = (id) => page.locator(`.flows-line[data-connection-id="${id}"] .flows-line-hit`).evaluate((path) => {
      const at = path.getPointAtLength(path.getTotalLength() / 2);
      const box = path.ownerSVGElement.getBoundingClientRect();
      return { x: box.left + at.x, y: box.top + at.y };
    });
    const line = (id) => ({
      click: async (options) => { const p = await halfway(id); await page.mouse.click(p.x, p.y, options); },
      dblclick: async () => { const p = await halfway(id); await page.mouse.dblclick(p.x, p.y); },
    });
    const lines = async () => (await activeFlow(page))?.connections.map((c) => [c.id, c.label ?? ""]) ?? [];

    await line("ab").click();
    await page.keyboard.press("Enter");
    await page.getByLabel("Connection line text").fill("on <b>done</b>");
    await page.keyboard.press("Enter");
    assert.deepEqual(await lines(), [["ab", "on <b>done</b>"], ["ac", ""], ["bc", ""]]);
    assert.equal(await page.locator('.flows-line[data-connection-id="ab"] text').textContent(), "on <b>done</b>");

    await line("bc").dblclick();
    await page.getByLabel("Connection line text").fill("later");
    await page.keyboard.press("Escape");
    assert.deepEqual((await lines())[2], ["bc", ""], "Escape leaves the text as it was");

    await line("ab").click();
    await page.getByRole("button", { name: "Delete connection line" }).click();
    await line("ac").click({ button: "right" });
    assert.deepEqual(await lines(), [["bc", ""]]);
    await line("bc").click();
    await page.keyboard.press("Delete");
    assert.deepEqual(await lines(), []);
    assert.equal(await page.locator(".flows-node").count(), 3);
  });
});
