// Whiteboards in Chromium with the real editor, against the stand-in: the starter scene and what
// is stored of it, write-backs after the pause only when the kept scene changes, deleted shapes
// and unused files gone, the icons panel and adding icons, the three downloads, the whiteboard
// copy of a service map, the card count, an unreadable scene — and no request off the page.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startRun } from "./harness.mjs";
import { sessionRecord } from "../lib/session.mjs";
import { demoWorkspace } from "../../standin/handlers.mjs";

let run;
let tab;
let scratch;
let outside;
before(async () => {
  run = await startRun();
  scratch = mkdtempSync(join(tmpdir(), "quelvar-whiteboard-"));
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
  assert.deepEqual(outside, [], "no request leaves the page's origin and loopback");
  await tab?.close();
  tab = undefined;
});

const listKey = `quelvar.diagrams:${demoWorkspace.id}`;

// Counts the writes of the diagram list, with their times.
const countWrites = `(() => {
  const set = Storage.prototype.setItem;
  window.__listWrites = [];
  Storage.prototype.setItem = function (key, value) {
    if (key === ${JSON.stringify(listKey)}) window.__listWrites.push(Date.now());
    return set.call(this, key, value);
  };
})()`;

async function open(diagrams) {
  const storage = { "movrane.authSession": sessionRecord(), "movrane.activeWorkspaceId": demoWorkspace.id };
  if (diagrams) storage[listKey] = JSON.stringify(diagrams);
  tab = await run.open(`${run.pageOrigin}/diagrams`, { storage, initScripts: [countWrites] });
  const page = tab.page;
  outside = [];
  page.on("request", (request) => {
    const url = new URL(request.url());
    if (["data:", "blob:"].includes(url.protocol)) return;
    if (url.origin !== run.pageOrigin && !["127.0.0.1", "localhost", "[::1]"].includes(url.hostname)) outside.push(request.url());
  });
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.waitForSelector(`.diagrams[data-workspace="${demoWorkspace.id}"]`);
  return page;
}

const board = (source, name = "Board") => ({ id: "diagram:board", kind: "whiteboard", name, description: "", source, updatedAt: new Date().toISOString() });
const stored = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? "[]"), listKey);
const storedScene = async (page, id = "diagram:board") => JSON.parse((await stored(page)).find((d) => d.id === id).source);
const writes = (page) => page.evaluate(() => window.__listWrites.slice());
const editorReady = (page) => page.waitForSelector(".whiteboard-editor .excalidraw canvas", { timeout: 60_000 });
/** Waits until the stored scene satisfies `check` (the write-back comes after its pause). */
async function waitScene(page, check, id = "diagram:board") {
  await page.waitForFunction(
    ([key, boardId, test]) => {
      const entry = JSON.parse(localStorage.getItem(key) ?? "[]").find((d) => d.id === boardId);
      if (!entry || entry.source === "") return false;
      try {
        return new Function("scene", `return (${test})(scene)`)(JSON.parse(entry.source));
      } catch {
        return false;
      }
    },
    [listKey, id, check.toString()],
    { timeout: 15_000 },
  );
  return storedScene(page, id);
}

async function openBoard(page, name = "Board") {
  await page.locator(".diagram-card").filter({ hasText: name }).first().click();
  await editorReady(page);
}

/** Draws a rectangle with the editor's own tool by dragging on its canvas. */
async function drawRectangle(page, x, y) {
  const canvas = await page.locator(".whiteboard-editor .excalidraw canvas.interactive").boundingBox();
  // A click on an empty spot gives the editor the keyboard; "r" picks its rectangle tool.
  await page.mouse.click(canvas.x + canvas.width - 60, canvas.y + canvas.height - 120);
  await page.keyboard.press("r");
  await page.mouse.move(canvas.x + x, canvas.y + y);
  await page.mouse.down();
  await page.mouse.move(canvas.x + x + 80, canvas.y + y + 50, { steps: 4 });
  await page.mouse.up();
}

describe("a new whiteboard", () => {
  it("shows the starter scene and stores it with the four view settings only", async () => {
    const page = await open();
    await page.getByRole("button", { name: "New diagram" }).click();
    await page.getByRole("menuitem", { name: /^Whiteboard/ }).click();
    await editorReady(page);
    const id = (await stored(page))[0].id;
    const scene = await waitScene(page, (s) => s.elements.length > 0, id);
    assert.deepEqual([scene.type, scene.version, scene.source], ["excalidraw", 2, "https://app.quelvar.example"]);
    assert.deepEqual(Object.keys(scene.appState).sort(), ["gridModeEnabled", "gridSize", "gridStep", "viewBackgroundColor"]);
    const texts = scene.elements.filter((e) => e.type === "text").map((e) => e.text);
    for (const text of ["Draw anything: shapes, arrows, text and icons", "Client", "API", "Database", "HTTPS", "SQL", "Pick icons on the left, or tools at the top. Double-click to type."]) {
      assert.ok(texts.includes(text), `the starter has "${text}"`);
    }
    const byText = (text) => scene.elements.find((e) => e.type === "text" && e.text === text);
    const container = (text) => scene.elements.find((e) => e.id === byText(text).containerId);
    assert.deepEqual([container("Client").type, container("API").type, container("Database").type], ["rectangle", "rectangle", "ellipse"]);
    const arrows = scene.elements.filter((e) => e.type === "arrow");
    assert.equal(arrows.length, 2);
    for (const arrow of arrows) assert.ok(arrow.startBinding?.elementId && arrow.endBinding?.elementId, "bound at both ends");
    assert.deepEqual(arrows.map((a) => [container("HTTPS").id === a.id || container("SQL").id === a.id]), [[true], [true]]);
    const client = container("Client");
    assert.deepEqual([client.roughness, client.strokeColor, client.roundness?.type], [0, "#1e1e1e", 3]);
  });
});

describe("writing back", () => {
  it("two rectangles 200 ms apart give one write, 400 ms or more after the second; a selection writes nothing", async () => {
    const page = await open([board("")]);
    await openBoard(page);
    await waitScene(page, (s) => s.elements.length > 0);
    await page.waitForTimeout(600);
    const before = (await writes(page)).length;
    await drawRectangle(page, 300, 380);
    await page.waitForTimeout(200);
    await page.evaluate(() => window.addEventListener("pointerup", () => (window.__lastUp = Date.now()), true));
    await drawRectangle(page, 500, 380);
    const second = await page.evaluate(() => window.__lastUp);
    await waitScene(page, (s) => s.elements.filter((e) => e.type === "rectangle").length === 4);
    await page.waitForTimeout(600);
    const after = await writes(page);
    assert.equal(after.length - before, 1, "one write for the burst");
    assert.ok(after.at(-1) - second >= 400, `written ${after.at(-1) - second} ms after the second rectangle`);
    // Selecting a shape changes nothing that is kept.
    const canvas = await page.locator(".whiteboard-editor .excalidraw canvas.interactive").boundingBox();
    await page.keyboard.press("v");
    await page.mouse.click(canvas.x + 340, canvas.y + 380);
    await page.keyboard.press("Escape");
    await page.waitForTimeout(900);
    assert.equal((await writes(page)).length, after.length, "a selection writes nothing");
    // Reopened, the board shows the same scene and writes nothing back.
    const kept = (await stored(page))[0].source;
    await page.getByRole("button", { name: /All diagrams/ }).click();
    await openBoard(page);
    await page.waitForTimeout(900);
    assert.equal((await writes(page)).length, after.length, "an unchanged board writes nothing");
    assert.equal((await stored(page))[0].source, kept);
  });

  it("a deleted shape leaves the stored scene, and so does the file of a deleted image", async () => {
    const page = await open([board("")]);
    await openBoard(page);
    await waitScene(page, (s) => s.elements.length > 0);
    await page.locator('.whiteboard-icon[data-icon="server"]').click();
    let scene = await waitScene(page, (s) => s.elements.some((e) => e.type === "image"));
    assert.deepEqual(Object.keys(scene.files), ["icon-server-0f8f82"]);
    await page.keyboard.press("Delete");
    scene = await waitScene(page, (s) => !s.elements.some((e) => e.type === "image"));
    assert.deepEqual(scene.files, {});
    assert.equal(scene.elements.some((e) => e.isDeleted), false);
    assert.equal(scene.elements.some((e) => e.type === "text" && e.text === "Server"), false);
  });

  it("an unreadable scene opens the starter with the notice and stays stored until the user draws", async () => {
    const page = await open([board("{not json")]);
    await openBoard(page);
    await page.waitForFunction(() => document.querySelector(".diagram-notice p")?.textContent === "This whiteboard's saved scene could not be read. A new scene was started; drawing replaces the old one.");
    await page.waitForTimeout(900);
    assert.equal((await stored(page))[0].source, "{not json");
    await drawRectangle(page, 300, 400);
    await waitScene(page, (s) => s.elements.some((e) => e.type === "rectangle"));
  });
});

describe("icons", () => {
  it("lists the nine groups with their counts and says when nothing matches", async () => {
    const page = await open([board("")]);
    await openBoard(page);
    const counts = await page.$$eval(".whiteboard-icon-group", (groups) => groups.map((g) => [g.dataset.group, g.querySelectorAll(".whiteboard-icon").length]));
    assert.deepEqual(counts.map((c) => c[1]), [15, 14, 25, 10, 12, 23, 13, 12, 12]);
    await page.getByRole("searchbox", { name: "Search icons" }).fill("zzzz");
    assert.equal(await page.textContent(".whiteboard-icons p"), "No icon matches “zzzz”.");
  });

  it("adds server in blue with its name: 56 by 56, one file, one group, both selected; again, elsewhere and no second file", async () => {
    const page = await open([board("")]);
    await openBoard(page);
    await waitScene(page, (s) => s.elements.length > 0);
    await page.getByRole("radio", { name: "#2563eb" }).click();
    await page.locator('.whiteboard-icon[data-icon="server"]').click();
    await page.locator('.whiteboard-icon[data-icon="server"]').click();
    const scene = await waitScene(page, (s) => s.elements.filter((e) => e.type === "image").length === 2);
    const images = scene.elements.filter((e) => e.type === "image");
    assert.deepEqual(images.map((i) => [i.fileId, i.width, i.height]), [
      ["icon-server-2563eb", 56, 56],
      ["icon-server-2563eb", 56, 56],
    ]);
    assert.deepEqual(Object.keys(scene.files), ["icon-server-2563eb"]);
    const names = scene.elements.filter((e) => e.type === "text" && e.text === "Server");
    assert.equal(names.length, 2);
    assert.equal(names[0].fontSize, 16);
    assert.ok(names[0].y >= images[0].y + 56, "the name is below the icon");
    assert.deepEqual(names[0].groupIds, images[0].groupIds);
    assert.notDeepEqual(images[0].groupIds, images[1].groupIds);
    const svg = Buffer.from(scene.files["icon-server-2563eb"].dataURL.split(",")[1], "base64").toString();
    assert.match(svg, /stroke="#2563eb"/);
    // The copy overlaps nothing.
    const box = (e) => ({ x: e.x, y: e.y, w: e.width, h: e.height });
    const [a, b] = images.map(box);
    assert.ok(a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y, "the two icons do not overlap");
    // The last one added is selected with its name: Delete takes both, and only them.
    await page.keyboard.press("Delete");
    const left = await waitScene(page, (s) => s.elements.filter((e) => e.type === "image").length === 1);
    assert.deepEqual(left.elements.filter((e) => e.type === "image").map((e) => e.id), [images[0].id]);
    assert.equal(left.elements.filter((e) => e.type === "text" && e.text === "Server").length, 1);
  });
});

describe("downloads and copies", () => {
  it("names the files after the board, the PNG at twice the drawing plus its margins", async () => {
    const page = await open([board("", "My Board!!")]);
    await openBoard(page, "My Board!!");
    const scene = await waitScene(page, (s) => s.elements.length > 0);
    const files = {};
    for (const kind of ["excalidraw", "png", "svg"]) {
      const download = page.waitForEvent("download");
      await page.locator(`.whiteboard-bar [data-download="${kind}"]`).click();
      const file = await download;
      const path = join(scratch, file.suggestedFilename());
      await file.saveAs(path);
      files[kind] = { name: file.suggestedFilename(), bytes: readFileSync(path) };
    }
    assert.deepEqual(Object.values(files).map((f) => f.name), ["my-board.excalidraw", "my-board.png", "my-board.svg"]);
    assert.equal(JSON.parse(files.excalidraw.bytes.toString()).type, "excalidraw");
    const svg = files.svg.bytes.toString();
    assert.match(svg, /^<svg[\s>]/);
    const svgWidth = Number(/<svg[^>]*\swidth="([\d.]+)"/.exec(svg)[1]);
    // The drawing's width from the stored elements, plus 24 on each side.
    const xs = scene.elements.filter((e) => !e.containerId).flatMap((e) => [e.x, e.x + e.width]);
    const drawing = Math.max(...xs) - Math.min(...xs);
    assert.ok(Math.abs(svgWidth - (drawing + 48)) <= 2, `svg ${svgWidth}, drawing ${drawing}`);
    assert.equal(files.png.bytes.readUInt32BE(16), Math.round(svgWidth * 2));
  });

  it("a board without a name downloads as whiteboard.excalidraw", async () => {
    const page = await open([board("", "")]);
    await page.locator(".diagram-card").first().click();
    await editorReady(page);
    const download = page.waitForEvent("download");
    await page.locator('.whiteboard-bar [data-download="excalidraw"]').click();
    assert.equal((await download).suggestedFilename(), "whiteboard.excalidraw");
  });

  it("Whiteboard copy of Checkout on AWS: its eight nodes with labels, the database an ellipse, seven bound arrows; the card counts", async () => {
    const page = await open();
    await page.locator('.diagram-popular[data-entry="map-aws"]').click();
    await page.waitForSelector(".map-stage");
    await page.getByRole("button", { name: "Whiteboard copy" }).click();
    await editorReady(page);
    assert.equal(await page.inputValue(".diagram-name"), "Checkout on AWS (whiteboard)");
    const entry = (await stored(page)).find((d) => d.kind === "whiteboard");
    const scene = JSON.parse(entry.source);
    const nodes = scene.elements.filter((e) => e.customData?.quelvar?.kind === "node" || (["rectangle", "ellipse", "diamond"].includes(e.type) && e.boundElements?.some((b) => b.type === "text")));
    assert.equal(nodes.length, 8);
    const labels = scene.elements.filter((e) => e.type === "text" && nodes.some((n) => n.id === e.containerId)).map((e) => e.text.split("\n")[0]);
    assert.ok(labels.includes("Orders DB") && labels.includes("Web shop"), labels.join(", "));
    const db = nodes.find((n) => scene.elements.some((t) => t.containerId === n.id && t.text.startsWith("Orders DB")));
    assert.equal(db.type, "ellipse");
    const arrows = scene.elements.filter((e) => e.type === "arrow");
    assert.equal(arrows.length, 7);
    for (const arrow of arrows) assert.ok(arrow.startBinding?.elementId && arrow.endBinding?.elementId);
    await page.getByRole("button", { name: /All diagrams/ }).click();
    const card = page.locator(".diagram-card").filter({ hasText: "Checkout on AWS (whiteboard)" });
    assert.match(await card.locator(".diagram-card-count").textContent(), /^\d+ shapes$/);
  });

  it("a card of three rectangles and one icon reads 3 shapes · 1 icon", async () => {
    const rect = (id) => ({ id, type: "rectangle", x: 0, y: 0, width: 10, height: 10 });
    const source = JSON.stringify({ type: "excalidraw", version: 2, elements: [rect("a"), rect("b"), rect("c"), { id: "i", type: "image", fileId: "f", x: 0, y: 0, width: 56, height: 56 }], appState: {}, files: {} });
    const page = await open([board(source)]);
    assert.equal(await page.textContent(".diagram-card .diagram-card-count"), "3 shapes · 1 icon");
  });
});
