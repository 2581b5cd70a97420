// The Diagrams workspace in Chromium against the stand-in: the stored list read back, saves on
// the real timer and with Bea's newer version, history and restore, deleting, the save faults,
// fetching unknown server diagrams, the gallery's AWS map, every Mermaid starter drawn after
// sanitising, a hostile source, PlantUML as source only, and the home page's times and chips.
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

const where = { organizationId: "org-demo", workspaceId: demoWorkspace.id };
const listKey = `quelvar.diagrams:${demoWorkspace.id}`;
const as = (user, method, request) => run.standin.as(user, method, request);
const asDemo = (method, request) => as("demo@quelvar.example", method, request);

async function open({ diagrams, storage = {}, theme } = {}) {
  const seeded = { "movrane.authSession": sessionRecord(), "movrane.activeWorkspaceId": demoWorkspace.id, ...storage };
  if (diagrams) seeded[listKey] = JSON.stringify(diagrams);
  if (theme) seeded["quelvar.theme"] = theme;
  tab = await run.open(`${run.pageOrigin}/diagrams`, { storage: seeded });
  await tab.page.waitForSelector(`.diagrams[data-workspace="${demoWorkspace.id}"]`);
  return tab.page;
}

/** A server diagram at `version`: created, then saved again as the demo user. */
async function serverDiagram(version, fields = {}) {
  const base = { ...where, name: "Flow", kind: "flowchart", source: "flowchart LR\n  a --> b\n", graphJson: "{}", ...fields };
  let { diagram } = await asDemo("CreateDiagram", { diagram: base });
  for (let v = 1; v < version; v += 1) {
    ({ diagram } = await asDemo("UpdateDiagram", { diagram: { ...base, id: diagram.id, name: `${base.name}`, source: `${base.source}%% v${v + 1}\n`, version: String(v) } }));
  }
  return diagram;
}

/** The browser's entry of a server diagram. */
const entryOf = (diagram, id = "diagram:local") => ({
  id,
  kind: diagram.kind,
  name: diagram.name,
  description: "",
  source: diagram.source ?? "",
  remote: { id: diagram.id, version: Number(diagram.version) },
  updatedAt: new Date().toISOString(),
});

const stored = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? "[]"), listKey);
const cards = (page) => page.$$eval(".diagram-card .diagram-card-name", (names) => names.map((n) => n.textContent));
const locationText = (page) => page.textContent(".diagram-location");
const waitLocation = (page, text) => page.waitForFunction((want) => document.querySelector(".diagram-location")?.textContent === want, text);
const noticeText = (page) => page.$eval(".diagram-notice p", (p) => p.textContent).catch(() => null);
const waitNotice = (page, text) => page.waitForFunction((want) => document.querySelector(".diagram-notice p")?.textContent === want, text);
const writes = (method) => run.standin.callsTo(method);
const card = (page, name) => page.locator(".diagram-card").filter({ has: page.locator(".diagram-card-name").getByText(name, { exact: true }) });
const openCard = (page, name) => card(page, name).click();
const conflictText = "Someone else changed this diagram in the workspace. Reload it to see their version, or save yours as a copy.";

describe("the stored list", () => {
  it("reads two cards from a list with a bad kind and no id, and keeps the restored ids on the first change", async () => {
    const page = await open({ diagrams: [{ kind: "nonsense", name: "A" }, { id: "diagram:x", kind: "uml_class", name: "B" }] });
    assert.deepEqual((await cards(page)).sort(), ["A", "B"]);
    await openCard(page, "A");
    await page.waitForSelector('.diagram-editor[data-kind="flowchart"] .diagram-drawing[data-state="drawn"] svg');
    assert.equal(await page.textContent(".diagram-preview-note"), "Mermaid · drawn in your browser");
    await page.getByRole("button", { name: /All diagrams/ }).click();
    await openCard(page, "B");
    await page.getByRole("textbox", { name: "Name", exact: true }).fill("B renamed");
    const list = await stored(page);
    assert.deepEqual(list.map((d) => [d.id, d.kind, d.name]), [
      ["diagram:restored-1", "flowchart", "A"],
      ["diagram:x", "uml_class", "B renamed"],
    ]);
  });
});

describe("saving to the workspace", () => {
  it("two edits 500 ms apart send one update with the version last seen, 1500 ms or more after the second", async () => {
    const diagram = await serverDiagram(3);
    const page = await open({ diagrams: [entryOf(diagram)] });
    const sentAt = [];
    page.on("request", (request) => request.url().endsWith("/UpdateDiagram") && sentAt.push(Date.now()));
    await openCard(page, "Flow");
    const name = page.getByRole("textbox", { name: "Name", exact: true });
    await name.fill("Flow one");
    await page.waitForTimeout(500);
    const beforeLast = Date.now();
    await name.fill("Flow two");
    await waitLocation(page, "Saved to workspace · v4");
    const updates = writes("UpdateDiagram");
    assert.equal(updates.length, 1);
    assert.deepEqual([updates[0].request.diagram.version, updates[0].request.diagram.name], ["3", "Flow two"]);
    assert.equal(sentAt.length, 1);
    assert.ok(sentAt[0] - beforeLast >= 1500, `sent ${sentAt[0] - beforeLast} ms after the last edit`);
  });

  it("Bea's newer version shows the conflict; Reload brings hers, clears the notice and writes nothing", async () => {
    const diagram = await serverDiagram(4);
    const page = await open({ diagrams: [entryOf(diagram)] });
    await page.clock.install();
    await openCard(page, "Flow");
    await as("bea@quelvar.example", "UpdateDiagram", { diagram: { ...where, id: diagram.id, name: "Bea's flow", kind: "flowchart", source: "flowchart TD\n  bea --> done\n", graphJson: "{}", version: "4" } });
    await page.getByRole("textbox", { name: "Source" }).fill("flowchart LR\n  mine --> lost\n");
    await page.clock.runFor(1500);
    await waitNotice(page, conflictText);
    assert.equal(await locationText(page), "Saved to workspace · v4");
    await page.getByRole("button", { name: "Reload" }).click();
    await page.waitForFunction(() => document.querySelector(".diagram-notice") === null);
    assert.equal(await page.inputValue(".diagram-name"), "Bea's flow");
    assert.equal(await page.inputValue(".diagram-source"), "flowchart TD\n  bea --> done\n");
    await waitLocation(page, "Saved to workspace · v5");
    await page.clock.runFor(5000);
    assert.equal(writes("UpdateDiagram").length, 1);
    const { diagram: onServer } = await asDemo("GetDiagram", { ...where, id: diagram.id });
    assert.deepEqual([onServer.version, onServer.name, onServer.updatedBy], ["5", "Bea's flow", "user-bea"]);
  });

  it("says what the server refused: no right, the limit, a diagram gone on reload", async () => {
    const diagram = await serverDiagram(1);
    const page = await open({ diagrams: [entryOf(diagram)] });
    await page.clock.install();
    await openCard(page, "Flow");
    const source = page.getByRole("textbox", { name: "Source" });
    for (const [fault, text] of [
      [{ code: "PermissionDenied" }, "You cannot save diagrams in this workspace."],
      [{ code: "ResourceExhausted", message: "Diagram limit reached." }, "Diagram limit reached."],
    ]) {
      run.standin.fault("UpdateDiagram", { ...fault, count: 1 });
      await source.fill(`flowchart LR\n  ${text.length} --> x\n`);
      await page.clock.runFor(1500);
      await waitNotice(page, text);
      assert.equal(await page.$eval(".diagram-notice", (n) => n.dataset.tone), "error");
    }
    await as("bea@quelvar.example", "UpdateDiagram", { diagram: { ...where, id: diagram.id, name: "Bea", kind: "flowchart", version: "1" } });
    await source.fill("flowchart LR\n  stale\n");
    await page.clock.runFor(1500);
    await waitNotice(page, conflictText);
    await asDemo("DeleteDiagram", { ...where, id: diagram.id });
    await page.getByRole("button", { name: "Reload" }).click();
    await waitNotice(page, "The diagram is gone from the workspace.");
    assert.equal(await page.inputValue(".diagram-source"), "flowchart LR\n  stale\n");
  });

  it("a browser diagram's Save to workspace creates it with version 0", async () => {
    const page = await open();
    await page.getByRole("button", { name: "New diagram" }).click();
    await page.getByRole("menuitem", { name: /^Pie/ }).click();
    assert.equal(await locationText(page), "In this browser · Save to workspace");
    await page.getByRole("button", { name: "Save to workspace" }).click();
    await waitLocation(page, "Saved to workspace · v1");
    const [create] = writes("CreateDiagram");
    assert.deepEqual([create.request.diagram.version, create.request.diagram.kind, create.request.diagram.graphJson], [undefined, "pie", "{}"]);
  });
});

describe("history", () => {
  it("lists three versions, keeps the current one, restores v2 as the newest and says so after saving", async () => {
    run.standin.state.diagramHistoryDays = 0;
    const diagram = await serverDiagram(3);
    const page = await open({ diagrams: [entryOf(diagram)] });
    await openCard(page, "Flow");
    await page.getByRole("button", { name: "History" }).click();
    await page.waitForSelector(".history-row");
    assert.deepEqual(await page.$$eval(".history-row strong", (rows) => rows.map((r) => r.textContent)), ["v3", "v2", "v1"]);
    assert.match(await page.textContent('.history-row[data-version="2"]'), /^v2 Flow · .+ · by you$/);
    assert.equal(await page.textContent(".history-footer"), "Every saved version is kept.");
    await page.click('.history-row[data-version="3"]');
    await page.waitForSelector(".history-preview .diagram-source-view");
    assert.equal(await page.getByRole("button", { name: "Restore v3" }).isDisabled(), true);
    run.standin.fault("GetDiagramVersion", { code: "NotFound", message: "version not found", count: 1 });
    await page.click('.history-row[data-version="2"]');
    await page.waitForFunction(() => document.querySelector(".history-preview")?.textContent === "Version 2 is no longer kept.");
    assert.equal(await page.getByRole("button", { name: "Restore v2" }).isDisabled(), true);
    await page.click('.history-row[data-version="1"]');
    await page.waitForFunction(() => document.querySelector(".history-preview .diagram-source-view")?.textContent === "flowchart LR\n  a --> b\n");
    await page.click('.history-row[data-version="2"]');
    await page.waitForFunction(() => document.querySelector(".history-preview .diagram-source-view")?.textContent.includes("%% v2"));
    await page.getByRole("button", { name: "Restore v2" }).click();
    await waitNotice(page, "Restored version 2. It is saved to the workspace as the newest version.");
    const updates = writes("UpdateDiagram");
    assert.equal(updates.length, 1);
    assert.deepEqual([updates[0].request.diagram.version, updates[0].request.diagram.source], ["3", "flowchart LR\n  a --> b\n%% v2\n"]);
    assert.equal(await locationText(page), "Saved to workspace · v4");

    run.standin.state.diagramHistoryDays = 30;
    await page.getByRole("button", { name: "History" }).click();
    await page.waitForFunction(() => document.querySelector(".history-footer")?.textContent === "Versions stay available for 30 days.");
    assert.deepEqual(await page.$$eval(".history-row strong", (rows) => rows.map((r) => r.textContent)), ["v4", "v3", "v2", "v1"]);
  });

  it("marks a teammate's version and a map's node count", async () => {
    const graph = { version: 1, name: "M", nodes: [{ id: "a", x: 0, y: 0 }], edges: [], groups: [] };
    const { diagram } = await asDemo("CreateDiagram", { diagram: { ...where, name: "M", kind: "service_map", graphJson: JSON.stringify(graph) } });
    await as("bea@quelvar.example", "UpdateDiagram", { diagram: { ...where, id: diagram.id, name: "M", kind: "service_map", graphJson: JSON.stringify(graph), version: "1" } });
    const page = await open({ diagrams: [{ ...entryOf({ ...diagram, version: "2" }), graph }] });
    await openCard(page, "M");
    await page.getByRole("button", { name: "History" }).click();
    await page.waitForSelector('.history-row[data-version="1"]');
    assert.match(await page.textContent('.history-row[data-version="2"]'), / · by a teammate · 1 node$/);
    await page.click('.history-row[data-version="1"]');
    await page.waitForSelector(".history-preview img.diagram-map-picture");
  });
});

describe("deleting", () => {
  it("asks for a saved diagram, and one the server no longer has just disappears", async () => {
    const page = await open({ diagrams: [{ id: "diagram:b", kind: "flowchart", name: "B", remote: { id: "gone-on-server", version: 2 } }] });
    await openCard(page, "B");
    await page.getByRole("button", { name: "Delete" }).click();
    assert.equal(await page.textContent("#ask-message"), "Delete “B” from the workspace for everyone?");
    await page.click(".ask-dialog button.danger");
    await page.waitForSelector(".diagrams-home");
    assert.deepEqual(await cards(page), []);
    assert.deepEqual(await stored(page), []);
    assert.equal(await page.$(".diagram-notice"), null);
    assert.equal(writes("DeleteDiagram").length, 1);
  });

  it("asks differently for a browser diagram and keeps it when the answer is no", async () => {
    const page = await open({ diagrams: [{ id: "diagram:c", kind: "pie", name: "Local" }] });
    await openCard(page, "Local");
    await page.getByRole("button", { name: "Delete" }).click();
    assert.equal(await page.textContent("#ask-message"), "Delete “Local” from this browser?");
    await page.keyboard.press("Escape");
    await page.waitForSelector(".ask-dialog", { state: "detached" });
    assert.deepEqual((await stored(page)).map((d) => d.name), ["Local"]);
    assert.equal(await page.inputValue(".diagram-name"), "Local");
  });
});

describe("opening the workspace", () => {
  it("fetches only the server diagram the browser does not hold", async () => {
    const known = await serverDiagram(1, { name: "Known" });
    const unknown = await serverDiagram(2, { name: "Unknown" });
    const page = await open({ diagrams: [entryOf(known), { id: "diagram:local-only", kind: "pie", name: "Local" }] });
    await page.waitForFunction(() => document.querySelectorAll(".diagram-card").length === 3);
    assert.deepEqual((await cards(page)).sort(), ["Known", "Local", "Unknown"]);
    assert.deepEqual(writes("GetDiagram").map((c) => c.request.id), [unknown.id]);
    const fetched = (await stored(page)).find((d) => d.name === "Unknown");
    assert.deepEqual(fetched.remote, { id: unknown.id, version: 2 });
    assert.match(fetched.id, /^diagram:[0-9a-f-]{36}$/);
  });
});

describe("the gallery", () => {
  it("finds AWS and creates Checkout on AWS with its eight nodes and seven calls", async () => {
    const page = await open();
    await page.getByRole("button", { name: "Gallery" }).click();
    assert.equal(await page.getAttribute(".gallery-search", "placeholder"), "Search: sequence, AWS, ER…");
    assert.equal(await page.locator(".gallery-entry").count(), 34);
    await page.fill(".gallery-search", "AWS");
    assert.deepEqual(await page.$$eval(".gallery-entry-label", (l) => l.map((e) => e.textContent)), ["AWS"]);
    await page.waitForSelector(".gallery-preview img.gallery-map");
    await page.getByRole("button", { name: "Create" }).click();
    // The map opens in its canvas, with its cards drawn.
    await page.waitForSelector('.diagram-editor .map-stage .map-node[data-id="gateway"]');
    assert.equal(await page.inputValue(".diagram-name"), "Checkout on AWS");
    const [map] = await stored(page);
    assert.equal(map.graph.nodes.length, 8);
    assert.equal(map.graph.edges.length, 7);
    const label = (id) => map.graph.nodes.find((n) => n.id === id).label;
    const first = map.graph.edges.find((e) => e.from === "web");
    assert.deepEqual([label(first.from), label(first.to), first.label], ["Web shop", "API gateway", "POST /orders"]);
    assert.deepEqual(map.graph.nodes.find((n) => n.id === "gateway").cloud, { provider: "aws", service: "api_gateway" });
    const created = map.graph.edges.find((e) => e.label === "order.created");
    assert.deepEqual([created.async, created.protocol], [true, "other"]);
  });
});

describe("drawing", () => {
  // Texts each starter's drawing must show once sanitised.
  const starters = [
    ["flowchart", ["Client", "Send request", "Yes", "No"]],
    ["sequence", ["App", "API", "GET /orders/42"]],
    ["class", ["Customer", "Order", "LineItem"]],
    ["state", ["Draft", "Submitted", "approve"]],
    ["er", ["CUSTOMER", "ORDER", "places"]],
    ["c4", ["Customer", "Web shop", "Payments provider"]],
    ["gantt", ["API design", "Implementation", "Release plan"]],
    ["journey", ["Find a product", "Checkout"]],
    ["pie", ["Requests by status", "2xx"]],
    ["mindmap", ["API platform", "OpenAPI"]],
    ["timeline", ["API versions", "v1 released"]],
    ["gitgraph", ["main", "feature"]],
    ["quadrant", ["Do first", "Caching"]],
    ["requirement", ["fast_checkout", "checkout_service"]],
    ["architecture", ["API", "Database", "Cloud"]],
    ["block", ["Client", "API", "Database"]],
    ["kanban", ["To do", "Build the endpoints"]],
    ["sankey", ["Requests", "Cache"]],
    ["xychart", ["Requests per day", "Mon"]],
    ["packet", ["Source port", "Sequence number"]],
  ];

  it("draws every Mermaid starter with its texts, loading nothing from elsewhere and leaving nothing behind", async () => {
    const page = await open();
    const outside = [];
    page.on("request", (r) => !r.url().startsWith(run.pageOrigin) && !r.url().startsWith(run.standin.origin) && !/^(blob|data):/.test(r.url()) && outside.push(r.url()));
    for (const [kind, texts] of starters) {
      await page.getByRole("button", { name: "New diagram" }).click();
      await page.click(`.diagram-new-menu [data-kind="${kind}"]`);
      await page.waitForSelector('.diagram-drawing[data-state="drawn"] svg', { timeout: 30_000 });
      const shown = await page.textContent(".diagram-drawing");
      for (const text of texts) assert.ok(shown.includes(text), `${kind} shows ${text}`);
      await page.getByRole("button", { name: /All diagrams/ }).click();
    }
    assert.deepEqual(outside, []);
    assert.equal(await page.$$eval("body > :not(#root):not(.ask-root)", (e) => e.length), 0);
  });

  it("a broken source says the library's message and leaves no drawing or leftover behind", async () => {
    const page = await open({ diagrams: [{ id: "diagram:f", kind: "flowchart", name: "F", source: "flowchart LR\n  a --> b\n" }] });
    await openCard(page, "F");
    await page.waitForSelector('.diagram-drawing[data-state="drawn"]');
    await page.fill(".diagram-source", "flowchart LR\n  a -->\n  ((((\n");
    await page.waitForSelector('.diagram-drawing[data-state="failed"]');
    assert.ok((await page.textContent(".diagram-render-error")).length > 0);
    assert.equal(await page.$(".diagram-drawing svg"), null);
    assert.equal(await page.$$eval("body > :not(#root):not(.ask-root)", (e) => e.length), 0);
    assert.equal(await page.$('[id^="quelvar-mermaid"], [id^="dquelvar-mermaid"]'), null);
  });

  it("a hostile source runs nothing, loads nothing and keeps its labels", async () => {
    const page = await open({ diagrams: [{ id: "diagram:h", kind: "flowchart", name: "H", source: "flowchart LR\n  A[Start] --> B[Finish]\n" }] });
    const dialogs = [];
    const requests = [];
    page.on("dialog", (d) => (dialogs.push(d.message()), d.dismiss()));
    page.on("request", (r) => requests.push(r.url()));
    await openCard(page, "H");
    await page.fill(".diagram-source", 'flowchart LR\n  A[Start] --> B["<img src=x onerror=alert(2)>"]\n  B --> C[Finish]\n  click A href "javascript:alert(1)"\n');
    await page.waitForFunction(() => document.querySelector('.diagram-drawing[data-state="drawn"]')?.textContent.includes("Finish"));
    await page.click(".diagram-svg svg", { position: { x: 5, y: 5 } }).catch(() => undefined);
    for (const label of await page.$$(".diagram-svg .node")) await label.click({ force: true }).catch(() => undefined);
    assert.deepEqual(dialogs, []);
    assert.equal(await page.$(".diagram-svg img, .diagram-svg script, .diagram-svg [onerror]"), null);
    assert.equal(await page.$$eval(".diagram-svg a[href], .diagram-svg [*|href]", (links) => links.filter((a) => !(a.getAttribute("href") ?? a.getAttribute("xlink:href") ?? "#").startsWith("#")).length), 0);
    assert.deepEqual(requests.filter((url) => !url.startsWith(run.standin.origin) && !/^(blob|data):/.test(url) && (!url.startsWith(run.pageOrigin) || new URL(url).pathname === "/x")), []);
    assert.ok((await page.textContent(".diagram-svg")).includes("Start"));
  });

  it("draws in the dark theme after the page's night theme", async () => {
    const styleOf = async (theme) => {
      const page = await open({ theme, diagrams: [{ id: "diagram:d", kind: "pie", name: "P" }] });
      await openCard(page, "P");
      await page.waitForSelector('.diagram-drawing[data-state="drawn"] svg');
      const style = await page.$eval(".diagram-svg svg", (svg) => svg.getAttribute("style") + svg.querySelector("style")?.textContent);
      await tab.close();
      tab = undefined;
      return style;
    };
    const [light, dark, again] = [await styleOf("light"), await styleOf("dark"), await styleOf("githubLight")];
    assert.notEqual(light, dark);
    assert.equal(light, again);
  });

  it("a UML sequence is source only, stated, and editing it sends nothing but the save", async () => {
    const diagram = await serverDiagram(1, { name: "Calls", kind: "uml_sequence", source: "@startuml\nA -> B\n@enduml\n" });
    const page = await open({ diagrams: [entryOf(diagram)] });
    await page.clock.install();
    await openCard(page, "Calls");
    assert.equal(await page.textContent(".diagram-preview"), "PlantUML pictures are not drawn in this version of Quelvar. The source is kept, saved and copied as written.");
    assert.equal(await page.textContent(".diagram-preview-note"), "Source only");
    const requests = [];
    page.on("request", (r) => requests.push(new URL(r.url()).pathname));
    await page.fill(".diagram-source", "@startuml\nA -> B : hello\n!include https://evil.example/x.puml\n@enduml\n");
    await page.clock.runFor(1500);
    await waitLocation(page, "Saved to workspace · v2");
    assert.deepEqual(requests, ["/api/movrane.diagrams.v1.DiagramsService/UpdateDiagram"]);
  });
});

describe("the home page", () => {
  it("says how long ago each card was edited, and the UML chip shows only UML kinds", async () => {
    const ago = (minutes) => new Date(Date.now() - minutes * 60_000).toISOString();
    const page = await open({
      diagrams: [
        { id: "diagram:1", kind: "flowchart", name: "Ninety minutes", updatedAt: ago(90) },
        { id: "diagram:2", kind: "uml_class", name: "Thirty hours", updatedAt: ago(30 * 60) },
        { id: "diagram:3", kind: "uml_state", name: "States", updatedAt: ago(0) },
        { id: "diagram:4", kind: "service_map", name: "Map", updatedAt: ago(3), remote: { id: "r", version: 7 } },
      ],
    });
    const timeOf = (name) => card(page, name).locator(".diagram-card-time").textContent();
    assert.equal(await timeOf("Ninety minutes"), "1 h ago");
    assert.equal(await timeOf("Thirty hours"), "yesterday");
    assert.equal(await timeOf("States"), "just now");
    assert.equal(await card(page, "Map").locator(".diagram-card-place").textContent(), "Workspace · v7");
    await page.getByRole("button", { name: "UML", exact: true }).click();
    assert.deepEqual(await page.$$eval(".diagram-card", (c) => c.map((e) => e.dataset.kind)), ["uml_state", "uml_class"]);
    await page.getByRole("button", { name: "All", exact: true }).click();
    await page.getByRole("searchbox", { name: "Search diagrams" }).fill("service map");
    assert.deepEqual(await cards(page), ["Map"]);
  });

  it("offers the popular types, which create diagrams of those kinds", async () => {
    const page = await open();
    assert.deepEqual(await page.$$eval(".diagram-popular", (b) => b.map((e) => e.textContent)), ["Service map", "Whiteboard", "AWS", "UML sequence"]);
    await page.click('.diagram-popular[data-entry="uml_sequence"]');
    await page.waitForSelector('.diagram-editor[data-kind="uml_sequence"]');
    assert.equal(await page.inputValue(".diagram-name"), "New UML sequence");
  });
});
