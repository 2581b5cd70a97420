// The service map canvas in Chromium against the stand-in: adding by type and from the palette
// (click and the real HTML drag), connecting by mode and with Alt, moving with one save, the
// delete keys, Escape under a dialog, zoom and fit, the inspector and Arrange, opening files of
// every import format, and every export downloaded and read back.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startRun } from "./harness.mjs";
import { sessionRecord } from "../lib/session.mjs";
import { demoWorkspace } from "../../standin/handlers.mjs";

let run;
let tab;
let scratch;
before(async () => {
  run = await startRun();
  scratch = mkdtempSync(join(tmpdir(), "quelvar-map-files-"));
});
after(async () => {
  await run?.close();
  rmSync(scratch, { recursive: true, force: true });
});
beforeEach(() => {
  run.standin.reset();
  run.standin.state.tokens.add("tok");
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

const where = { organizationId: "org-demo", workspaceId: demoWorkspace.id };
const listKey = `quelvar.diagrams:${demoWorkspace.id}`;

const node = (id, type, x, y, extra = {}) => ({ id, type, label: extra.label ?? id, x, y, width: 168, height: 64, ...extra });
/** A small shop: a client, a service, a database, a queue, in one group. */
const shop = () => ({
  version: 1,
  name: "Shop",
  nodes: [node("web", "client", 40, 40), node("orders", "service", 40, 200), node("orders_db", "database", 320, 200), node("events", "queue", 320, 40)],
  edges: [{ id: "e1", from: "web", to: "orders", protocol: "http" }],
  groups: [{ id: "vpc", label: "VPC", nodeIds: ["orders", "orders_db"] }],
});

const mapEntry = (graph, extra = {}) => ({
  id: "diagram:map",
  kind: "service_map",
  name: graph.name,
  description: "",
  source: "",
  graph,
  updatedAt: new Date().toISOString(),
  ...extra,
});

async function open(diagrams = []) {
  const storage = { "movrane.authSession": sessionRecord(), "movrane.activeWorkspaceId": demoWorkspace.id, [listKey]: JSON.stringify(diagrams) };
  tab = await run.open(`${run.pageOrigin}/diagrams`, { storage });
  const page = tab.page;
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.waitForSelector(`.diagrams[data-workspace="${demoWorkspace.id}"]`);
  return page;
}

async function openMap(graph, extra) {
  const page = await open([mapEntry(graph, extra)]);
  await page.locator(".diagram-card").first().click();
  await page.waitForSelector(".map-stage");
  return page;
}

const stored = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? "[]"), listKey);
const storedMap = async (page, id = "diagram:map") => (await stored(page)).find((d) => d.id === id)?.graph;
/** The centre of a node's card on screen. */
async function nodeCentre(page, id) {
  const box = await page.locator(`.map-node[data-id="${id}"] .map-node-card`).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}
const clickNode = async (page, id, modifiers) => page.locator(`.map-node[data-id="${id}"] .map-node-card`).click({ modifiers });

describe("adding", () => {
  it("Add, Service twice: service and service_2, 168 by 64 on the grid, the second 88 below", async () => {
    const page = await openMap({ version: 1, name: "Empty", nodes: [], edges: [], groups: [] });
    for (let i = 0; i < 2; i += 1) {
      await page.getByRole("button", { name: "Add", exact: true }).click();
      await page.getByRole("menuitem", { name: "Service" }).click();
    }
    const map = await storedMap(page);
    assert.deepEqual(map.nodes.map((n) => [n.id, n.label, n.type, n.width, n.height]), [
      ["service", "Service", "service", 168, 64],
      ["service_2", "Service", "service", 168, 64],
    ]);
    const [a, b] = map.nodes;
    assert.deepEqual([b.x, b.y], [a.x, a.y + 88]);
    for (const v of [a.x, a.y, b.x, b.y]) assert.equal(v % 8, 0, `${v} is on the grid`);
    // The new node is selected: the inspector shows it.
    assert.equal(await page.getAttribute(".map-inspector-section", "data-node"), "service_2");
  });

  it("drags aws Lambda from the palette onto the canvas: added at the drop point with its cloud, and selected", async () => {
    const page = await openMap(shop());
    const stage = await page.locator(".map-stage").boundingBox();
    const drop = { x: stage.x + 700, y: stage.y + 420 };
    await page.locator('.map-palette-entry[data-cloud="aws:lambda"]').dragTo(page.locator(".map-stage"), { targetPosition: { x: 700, y: 420 } });
    const map = await storedMap(page);
    const lambda = map.nodes.find((n) => n.cloud?.service === "lambda");
    assert.deepEqual([lambda.id, lambda.label, lambda.type, lambda.cloud], ["service", "Lambda", "service", { provider: "aws", service: "lambda" }]);
    const zoom = Number(await page.getAttribute(".map-stage", "data-zoom"));
    const centre = await nodeCentre(page, "service");
    // On the grid, so within half a grid step (at this zoom) of the drop point.
    assert.ok(Math.abs(centre.x - drop.x) <= 4 * zoom + 1 && Math.abs(centre.y - drop.y) <= 4 * zoom + 1, `centre ${JSON.stringify(centre)} drop ${JSON.stringify(drop)}`);
    assert.equal(await page.getAttribute(".map-inspector-section", "data-node"), "service");
  });

  it("a click on a palette entry adds it; a search lists several providers; a foreign drop or a file adds nothing", async () => {
    const page = await openMap(shop());
    await page.getByRole("searchbox", { name: "Search cloud services" }).fill("queue");
    const found = await page.$$eval(".map-palette-entry", (entries) => entries.map((e) => e.dataset.cloud));
    assert.ok(found.includes("aws:sqs") && found.includes("alibaba:rocketmq"), found.join(" "));
    assert.ok(new Set(found.map((c) => c.split(":")[0])).size > 1);
    await page.locator('.map-palette-entry[data-cloud="aws:sqs"]').click();
    assert.equal((await storedMap(page)).nodes.at(-1).cloud.service, "sqs");

    const before = (await storedMap(page)).nodes.length;
    const url = page.url();
    for (const fill of [
      (dt) => dt.setData("application/x-quelvar-cloud", "aws:nonsense"),
      (dt) => dt.setData("text/plain", "aws:lambda"),
      (dt) => dt.items.add(new File(["{}"], "x.quelvar-map.json", { type: "application/json" })),
    ]) {
      await page.evaluate(`(() => {
        const dt = new DataTransfer();
        (${fill.toString()})(dt);
        const stage = document.querySelector(".map-stage");
        const box = stage.getBoundingClientRect();
        const at = { bubbles: true, cancelable: true, dataTransfer: dt, clientX: box.left + 300, clientY: box.top + 300 };
        stage.dispatchEvent(new DragEvent("dragover", at));
        window.__dropPrevented = !stage.dispatchEvent(new DragEvent("drop", at));
      })()`);
      assert.equal(await page.evaluate(() => window.__dropPrevented), true, "the canvas keeps the browser's drop");
    }
    assert.equal((await storedMap(page)).nodes.length, before);
    assert.equal(page.url(), url);
  });
});

describe("connecting", () => {
  it("in connect mode: SQL to a database, kafka async to a queue; never twice, never to itself", async () => {
    const page = await openMap(shop());
    await page.getByRole("button", { name: "Connect" }).click();
    await clickNode(page, "web");
    await clickNode(page, "orders_db");
    await clickNode(page, "orders");
    await clickNode(page, "events");
    await clickNode(page, "web");
    await clickNode(page, "orders_db");
    await clickNode(page, "orders");
    await clickNode(page, "orders");
    const map = await storedMap(page);
    assert.deepEqual(map.edges.slice(1), [
      { id: "e2", from: "web", to: "orders_db", protocol: "sql" },
      { id: "e3", from: "orders", to: "events", protocol: "kafka", async: true },
    ]);
  });

  it("with Alt, without connect mode, and the new call opens in the inspector", async () => {
    const page = await openMap(shop());
    await clickNode(page, "orders", ["Alt"]);
    await clickNode(page, "orders_db", ["Alt"]);
    const map = await storedMap(page);
    assert.deepEqual(map.edges.at(-1), { id: "e2", from: "orders", to: "orders_db", protocol: "sql" });
    assert.equal(await page.getAttribute(".map-inspector-section", "data-edge"), "e2");
    // A plain click afterwards selects, and connects nothing.
    await clickNode(page, "web");
    await clickNode(page, "events");
    assert.equal((await storedMap(page)).edges.length, 2);
  });
});

describe("moving, deleting and Escape", () => {
  it("on a saved map at zoom 1, a drag of 37 px moves x from 40 to 80 and sends one update after the pause", async () => {
    const graph = shop();
    const { diagram } = await run.standin.as("demo@quelvar.example", "CreateDiagram", {
      diagram: { ...where, name: "Shop", kind: "service_map", graphJson: JSON.stringify(graph) },
    });
    const page = await openMap(graph, { remote: { id: diagram.id, version: Number(diagram.version) } });
    assert.equal(await page.getAttribute(".map-stage", "data-zoom"), "1");
    // Both times are taken in the page, on its own clock: a loaded machine delays what reaches
    // the test, never the order of the page's own events.
    await page.evaluate(() => {
      window.__dragTimes = { released: [], sent: [] };
      addEventListener("pointerup", (event) => window.__dragTimes.released.push(event.timeStamp), true);
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) if (entry.name.endsWith("/UpdateDiagram")) window.__dragTimes.sent.push(entry.startTime);
      }).observe({ type: "resource" });
    });
    const start = await nodeCentre(page, "web");
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    for (let dx = 5; dx <= 37; dx += 8) await page.mouse.move(start.x + Math.min(dx, 37), start.y);
    await page.mouse.move(start.x + 37, start.y);
    // The drag shows, snapped, before it ends; the map is not changed yet.
    const card = '.map-node[data-id="web"] .map-node-card';
    await page.waitForFunction(
      ([selector, from]) => {
        const box = document.querySelector(selector)?.getBoundingClientRect();
        return box && Math.round(box.x + box.width / 2 - from) === 40;
      },
      [card, start.x],
    );
    assert.equal((await storedMap(page)).nodes[0].x, 40);
    await page.mouse.up();
    await page.waitForFunction((key) => JSON.parse(localStorage.getItem(key) ?? "[]").find((d) => d.id === "diagram:map")?.graph.nodes[0].x === 80, listKey);
    assert.deepEqual([(await storedMap(page)).nodes[0].x, (await storedMap(page)).nodes[0].y], [80, 40]);
    await page.waitForFunction(() => document.querySelector(".diagram-location")?.textContent === "Saved to workspace · v2");
    const updates = run.standin.callsTo("UpdateDiagram");
    assert.equal(updates.length, 1);
    assert.equal(JSON.parse(updates[0].request.diagram.graphJson).nodes[0].x, 80);
    await page.waitForFunction(() => window.__dragTimes.sent.length > 0);
    const times = await page.evaluate(() => window.__dragTimes);
    assert.equal(times.released.length, 1);
    // Resource times are coarsened by a fraction of a millisecond.
    assert.ok(times.sent[0] - times.released[0] >= 1499, `sent ${times.sent[0] - times.released[0]} ms after the drag`);
  });

  it("Delete removes the node with its calls and group place; Backspace in a field edits only the text", async () => {
    const page = await openMap(shop());
    await clickNode(page, "orders");
    const label = page.getByRole("textbox", { name: "Name", exact: true }).last();
    await label.focus();
    await page.keyboard.press("End");
    await page.keyboard.press("Backspace");
    let map = await storedMap(page);
    assert.equal(map.nodes.find((n) => n.id === "orders").label, "order");
    await clickNode(page, "orders");
    await page.keyboard.press("Delete");
    map = await storedMap(page);
    assert.deepEqual(map.nodes.map((n) => n.id), ["web", "orders_db", "events"]);
    assert.deepEqual(map.edges, []);
    assert.deepEqual(map.groups, [{ id: "vpc", label: "VPC", nodeIds: ["orders_db"] }]);
    // A selected call goes with Backspace.
    await page.getByRole("button", { name: "Connect" }).click();
    await clickNode(page, "web");
    await clickNode(page, "events");
    await page.keyboard.press("Backspace");
    assert.deepEqual((await storedMap(page)).edges, []);
  });

  it("Escape leaves connect mode and the selection; with a dialog open, the dialog takes it first", async () => {
    const page = await openMap(shop());
    await page.getByRole("button", { name: "Connect" }).click();
    await clickNode(page, "web");
    await page.keyboard.press("Escape");
    assert.equal(await page.getAttribute('.map-toolbar button:text-is("Connect")', "aria-pressed"), "false");
    assert.equal(await page.$(".map-inspector-section[data-node]"), null);
    await clickNode(page, "orders");
    await page.getByRole("button", { name: "Export" }).click();
    await page.waitForSelector(".export-dialog");
    await page.keyboard.press("Escape");
    await page.waitForSelector(".export-dialog", { state: "detached" });
    assert.equal(await page.getAttribute(".map-inspector-section", "data-node"), "orders");
    await page.keyboard.press("Escape");
    assert.equal(await page.$(".map-inspector-section[data-node]"), null);
  });
});

describe("view", () => {
  it("thirty Control-wheel steps stop at 2.5 and thirty back at 0.25; a plain wheel pans; Fit frames 40 nodes", async () => {
    const nodes = Array.from({ length: 40 }, (_, i) => node(`n${i}`, "service", (i % 8) * 216, Math.floor(i / 8) * 400));
    const page = await openMap({ version: 1, name: "Forty", nodes, edges: [], groups: [] });
    const zoom = async () => Number(await page.getAttribute(".map-stage", "data-zoom"));
    // The map does not fit at zoom 1, so opening framed it.
    const opened = await zoom();
    assert.ok(opened < 1 && opened >= 0.25, `opened at ${opened}`);
    const stage = await page.locator(".map-stage").boundingBox();
    await page.mouse.move(stage.x + stage.width / 2, stage.y + stage.height / 2);
    await page.keyboard.down("Control");
    for (let i = 0; i < 30; i += 1) await page.mouse.wheel(0, -100);
    await page.waitForFunction(() => document.querySelector(".map-stage")?.dataset.zoom === "2.5");
    for (let i = 0; i < 30; i += 1) await page.mouse.wheel(0, 100);
    await page.waitForFunction(() => document.querySelector(".map-stage")?.dataset.zoom === "0.25");
    await page.keyboard.up("Control");
    const before = await nodeCentre(page, "n0");
    await page.mouse.wheel(0, 120);
    await page.waitForFunction((y) => document.querySelector('.map-node[data-id="n0"] .map-node-card').getBoundingClientRect().y < y - 100, before.y - 32 * 0.25);
    assert.equal(await zoom(), 0.25, "a plain wheel pans");
    await page.getByRole("button", { name: "Fit" }).click();
    const fitted = await zoom();
    assert.ok(fitted <= 1.5);
    for (const id of nodes.map((n) => n.id)) {
      const box = await page.locator(`.map-node[data-id="${id}"] .map-node-card`).boundingBox();
      assert.ok(box.x >= stage.x && box.y >= stage.y && box.x + box.width <= stage.x + stage.width && box.y + box.height <= stage.y + stage.height, `${id} in view`);
    }
  });
});

describe("the inspector", () => {
  it("edits a node's name, cloud, link and tags, a call's protocol, label and async, the map's name; Arrange lays it out", async () => {
    const graph = shop();
    graph.nodes[1].links = { collectionId: "c1" };
    const page = await openMap(graph);
    await clickNode(page, "web");
    await page.getByRole("combobox", { name: "Cloud provider" }).selectOption("aws");
    await page.getByRole("combobox", { name: "Cloud service" }).selectOption("cloudfront");
    await page.getByRole("textbox", { name: "Link" }).fill("https://shop.example/");
    await page.getByRole("textbox", { name: "Tags" }).fill("a, b,,c ");
    let web = (await storedMap(page)).nodes[0];
    assert.deepEqual([web.type, web.cloud, web.links, web.tags], ["client", { provider: "aws", service: "cloudfront" }, { url: "https://shop.example/" }, ["a", "b", "c"]]);
    assert.equal(await page.inputValue('input[placeholder="Separated by commas"]'), "a, b,,c ");
    await page.getByRole("combobox", { name: "Cloud provider" }).selectOption("");
    web = (await storedMap(page)).nodes[0];
    assert.equal(web.cloud, undefined);

    await page.locator('.map-edge[data-id="e1"] .map-edge-hit').click({ force: true });
    await page.getByRole("combobox", { name: "Protocol" }).selectOption("grpc");
    await page.getByRole("textbox", { name: "Label" }).fill("PlaceOrder");
    await page.getByRole("checkbox", { name: "Asynchronous" }).check();
    assert.deepEqual((await storedMap(page)).edges[0], { id: "e1", from: "web", to: "orders", protocol: "grpc", label: "PlaceOrder", async: true });

    await page.keyboard.press("Escape");
    await page.locator(".map-inspector").getByRole("textbox", { name: "Name" }).fill("Shop map");
    assert.equal(await page.textContent(".map-inspector-counts"), "4 nodes, 1 connection");
    assert.equal(await page.textContent(".map-inspector-providers"), "Clouds: No cloud services");
    assert.equal((await storedMap(page)).name, "Shop map");

    await page.getByRole("button", { name: "Arrange" }).click();
    const arranged = await storedMap(page);
    assert.notDeepEqual(arranged.nodes.map((n) => [n.x, n.y]), graph.nodes.map((n) => [n.x, n.y]));

    await clickNode(page, "orders");
    await page.getByRole("button", { name: "Open", exact: true }).click();
    await page.waitForURL((url) => url.pathname.includes("/collections/") && url.pathname.includes("c1"));
  });
});

// ---- Files ----

const drawioShop = `<mxfile><diagram name="Page-1"><mxGraphModel><root><mxCell id="0"/><mxCell id="1" parent="0"/>
<mxCell id="a" value="Web" style="rounded=1;" vertex="1" parent="1"><mxGeometry x="40" y="40" width="160" height="60" as="geometry"/></mxCell>
<mxCell id="b" value="Orders" style="rounded=1;" vertex="1" parent="1"><mxGeometry x="40" y="200" width="160" height="60" as="geometry"/></mxCell>
<mxCell id="c" value="Orders DB" style="shape=cylinder3;" vertex="1" parent="1"><mxGeometry x="300" y="200" width="160" height="60" as="geometry"/></mxCell>
<mxCell id="e1" value="" edge="1" source="a" target="b" parent="1"><mxGeometry relative="1" as="geometry"/></mxCell>
<mxCell id="e2" value="" edge="1" source="b" target="c" parent="1"><mxGeometry relative="1" as="geometry"/></mxCell>
</root></mxGraphModel></diagram></mxfile>`;

const twoNodeMap = JSON.stringify({ version: 1, name: "Pair", nodes: [node("a", "client", 0, 0), node("b", "service", 0, 120)], edges: [{ id: "e1", from: "a", to: "b", protocol: "http" }], groups: [] });

const excalidrawScene = JSON.stringify({
  type: "excalidraw",
  version: 2,
  elements: [
    { id: "r1", type: "rectangle", x: 0, y: 0, width: 160, height: 60, boundElements: [{ id: "t1", type: "text" }] },
    { id: "t1", type: "text", x: 10, y: 20, width: 100, height: 20, text: "Gateway", containerId: "r1" },
    { id: "r2", type: "ellipse", x: 0, y: 200, width: 160, height: 60, boundElements: [{ id: "t2", type: "text" }] },
    { id: "t2", type: "text", x: 10, y: 220, width: 100, height: 20, text: "Store", containerId: "r2" },
    { id: "a1", type: "arrow", x: 80, y: 60, width: 0, height: 140, startBinding: { elementId: "r1" }, endBinding: { elementId: "r2" }, points: [[0, 0], [0, 140]] },
    { id: "free", type: "text", x: 400, y: 0, width: 100, height: 20, text: "a note" },
  ],
  appState: {},
  files: {},
});

function writeScratch(name, content) {
  const path = join(scratch, name);
  writeFileSync(path, content);
  return path;
}

/** Chooses a file through "New diagram" → "Open a file…". */
async function chooseFile(page, path) {
  await page.getByRole("button", { name: "New diagram" }).click();
  const chooser = page.waitForEvent("filechooser");
  await page.getByRole("menuitem", { name: "Open a file…" }).click();
  await (await chooser).setFiles(path);
}

const noticeOf = (page) => page.locator(".diagram-notice").first();

describe("opening files", () => {
  it("opens draw.io, a map file, Excalidraw and Mermaid as new maps, with the counts and the warnings", async () => {
    const page = await open();
    const cases = [
      ["shop.drawio", drawioShop, "shop", "Opened shop.drawio (draw.io / diagrams.net): 3 nodes, 2 connections."],
      ["pair.quelvar-map.json", twoNodeMap, "Pair", "Opened pair.quelvar-map.json (Quelvar map (JSON)): 2 nodes, 1 connection."],
      ["board.excalidraw", excalidrawScene, "board", "Opened board.excalidraw (Excalidraw): 2 nodes, 1 connection."],
      ["flow.mmd", "flowchart LR\n  a[Web] --> b[(DB)]\n  a --> c\n", "flow", "Opened flow.mmd (Mermaid flowchart): 3 nodes, 2 connections."],
    ];
    for (const [fileName, content, mapName, message] of cases) {
      await chooseFile(page, writeScratch(fileName, content));
      await page.waitForSelector(".map-stage");
      await page.waitForFunction((want) => document.querySelector(".diagram-notice p")?.textContent === want, message);
      assert.equal(await page.inputValue(".diagram-name"), mapName);
      if (fileName === "board.excalidraw") assert.ok((await noticeOf(page).locator("li").count()) >= 1, "the free text is warned about");
      await page.getByRole("button", { name: /All diagrams/ }).click();
    }
    const list = await stored(page);
    assert.deepEqual(list.map((d) => [d.kind, d.name, d.graph.nodes.length]), [
      ["service_map", "shop", 3],
      ["service_map", "Pair", 2],
      ["service_map", "board", 2],
      ["service_map", "flow", 3],
    ]);
  });

  it("refuses a file over 5 MB before reading, reads one of exactly 5 MB, and creates nothing on failure", async () => {
    const page = await open();
    const limit = 5 * 1024 * 1024;
    const head = "flowchart LR\n  a --> b\n";
    const exact = head + "%%".padEnd(limit - head.length - 1, "x") + "\n";
    assert.equal(Buffer.byteLength(exact), limit);
    const cases = [
      ["big.mmd", Buffer.alloc(limit + 1, 0x61), "The file is larger than 5 MB."],
      ["x.csv", "a,b\n1,2\n", 'Quelvar cannot open "x.csv". Supported: .quelvar-map.json, .excalidraw, .drawio, .mmd.'],
      ["latin.drawio", Buffer.from([0x3c, 0x6d, 0x78, 0x66, 0x69, 0x6c, 0x65, 0x3e, 0xe9, 0x3c, 0x2f, 0x6d, 0x78, 0x66, 0x69, 0x6c, 0x65, 0x3e]), "“latin.drawio” is not UTF-8 text."],
    ];
    for (const [fileName, content, message] of cases) {
      await chooseFile(page, writeScratch(fileName, content));
      await page.waitForFunction((want) => document.querySelector(".diagram-notice p")?.textContent === want, message);
      assert.equal(await page.$eval(".diagram-notice", (n) => n.dataset.tone), "error");
    }
    // An empty file: the converter's own refusal.
    await chooseFile(page, writeScratch("empty.drawio", ""));
    await page.waitForFunction(() => /draw\.io/.test(document.querySelector(".diagram-notice p")?.textContent ?? "") && document.querySelector(".diagram-notice")?.dataset.tone === "error");
    assert.deepEqual(await stored(page), []);

    await chooseFile(page, writeScratch("exact.mmd", exact));
    await page.waitForFunction(() => document.querySelector(".diagram-notice p")?.textContent === "Opened exact.mmd (Mermaid flowchart): 2 nodes, 1 connection.");
  });
});

// ---- Exports ----

const pngSize = (bytes) => ({ width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) });

describe("exporting", () => {
  it("downloads every format of Checkout on AWS under its name; each reads back", async () => {
    const page = await open();
    await page.locator('.diagram-popular[data-entry="map-aws"]').click();
    await page.waitForSelector(".map-stage");
    const map = (await stored(page))[0].graph;
    await page.getByRole("button", { name: "Export" }).click();
    assert.equal(await page.isChecked('.export-format[data-format="drawio"] input'), true);
    const formats = await page.$$eval(".export-format", (rows) => rows.map((r) => r.dataset.format));
    assert.deepEqual(formats, ["quelvar", "excalidraw", "drawio", "mermaid", "dot", "plantuml", "d2", "structurizr", "svg", "png"]);
    const files = {};
    for (const format of formats) {
      await page.check(`.export-format[data-format="${format}"] input`);
      const button = page.locator(".export-dialog .ask-actions .primary");
      const download = page.waitForEvent("download");
      await button.click();
      const file = await download;
      const path = join(scratch, file.suggestedFilename());
      await file.saveAs(path);
      files[format] = { name: file.suggestedFilename(), bytes: readFileSync(path), path };
      await page.waitForFunction((name) => document.querySelector(".export-done")?.textContent === `Downloaded ${name}.`, file.suggestedFilename());
    }
    assert.deepEqual(Object.values(files).map((f) => f.name), [
      "checkout-on-aws.quelvar-map.json",
      "checkout-on-aws.excalidraw",
      "checkout-on-aws.drawio",
      "checkout-on-aws.mmd",
      "checkout-on-aws.dot",
      "checkout-on-aws.puml",
      "checkout-on-aws.d2",
      "checkout-on-aws.dsl",
      "checkout-on-aws.svg",
      "checkout-on-aws.png",
    ]);
    await page.getByRole("button", { name: "Close" }).click();

    // The formats that open again give the same nodes and calls.
    const labels = map.nodes.map((n) => n.label).sort();
    await page.getByRole("button", { name: /All diagrams/ }).click();
    for (const format of ["quelvar", "excalidraw", "drawio", "mermaid"]) {
      await chooseFile(page, files[format].path);
      await page.waitForFunction(() => /^Opened /.test(document.querySelector(".diagram-notice p")?.textContent ?? ""));
      const opened = (await stored(page)).at(-1).graph;
      assert.deepEqual(opened.nodes.map((n) => n.label).sort(), labels, format);
      assert.equal(opened.edges.length, map.edges.length, format);
      if (format === "drawio" || format === "quelvar") assert.equal(opened.nodes.find((n) => n.label === "API gateway").cloud?.service, "api_gateway", format);
      await page.getByRole("button", { name: /All diagrams/ }).click();
    }
    // The others through their own tools, or read as text.
    const dotSvg = execFileSync("dot", ["-Tsvg", files.dot.path], { encoding: "utf8" });
    assert.equal((dotSvg.match(/class="node"/g) ?? []).length, map.nodes.length);
    execFileSync("plantuml", ["-syntax"], { input: files.plantuml.bytes, timeout: 60_000 });
    for (const format of ["d2", "structurizr"]) for (const label of labels) assert.ok(files[format].bytes.toString().includes(label), `${format} has ${label}`);
    const svg = files.svg.bytes.toString();
    assert.equal((svg.match(/<g class="node"/g) ?? []).length, map.nodes.length);
    assert.deepEqual([...files.png.bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    const svgWidth = Number(/<svg[^>]*\swidth="([\d.]+)"/.exec(svg)[1]);
    assert.equal(pngSize(files.png.bytes).width, Math.ceil(svgWidth * 2));
  });

  it("offers nothing to download for an empty map", async () => {
    const page = await openMap({ version: 1, name: "Empty", nodes: [], edges: [], groups: [] });
    await page.getByRole("button", { name: "Export" }).click();
    for (const format of ["drawio", "svg", "png"]) {
      await page.check(`.export-format[data-format="${format}"] input`);
      assert.equal(await page.locator(".export-dialog .ask-actions .primary").isDisabled(), true, format);
    }
  });
});
