// The service map canvas in the real window: the palette's S3 entry dragged onto the canvas by
// the window system (a real GTK drag carrying the custom data type), and the PNG download saved
// into the user's download directory at twice the picture's width.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { openDiagramsWindow } from "./lib/diagrams.mjs";
import { run, sleep, waitForWindow, waitUntil } from "./lib/x11.mjs";
import { demoWorkspace } from "../standin/handlers.mjs";

let H;
let standin;
const listKey = `quelvar.diagrams:${demoWorkspace.id}`;

before(async () => {
  ({ H, standin } = await openDiagramsWindow());
  await H.click('.diagram-popular[data-entry="map-aws"]');
  await H.driver.waitFor(`return document.querySelector(".map-stage") !== null;`);
});

after(async () => {
  await H?.stop();
  await standin?.close();
});

const storedMap = () => H.run(`return JSON.parse(localStorage.getItem(args[0]))[0].graph;`, listKey);

test("a window-system drag of the palette's S3 entry onto the canvas adds a node with cloud aws:s3", async () => {
  const [from, to] = await H.run(`
    const entry = document.querySelector('.map-palette-entry[data-cloud="aws:s3"]');
    entry.scrollIntoView({ block: "center" });
    const a = entry.getBoundingClientRect();
    const b = document.querySelector(".map-stage").getBoundingClientRect();
    return [[Math.round(a.left + a.width / 2), Math.round(a.top + a.height / 2)], [Math.round(b.left + b.width * 0.6), Math.round(b.top + b.height * 0.8)]];`);
  const before = (await storedMap()).nodes.length;
  const [id] = await waitForWindow();
  run("xdotool", ["mousemove", "--window", id, String(from[0]), String(from[1])]);
  run("xdotool", ["mousedown", "1"]);
  // GTK starts a drag only after the pointer has moved past its threshold, in several events.
  for (let i = 1; i <= 12; i += 1) {
    const x = Math.round(from[0] + ((to[0] - from[0]) * i) / 12);
    const y = Math.round(from[1] + ((to[1] - from[1]) * i) / 12);
    run("xdotool", ["mousemove", "--window", id, String(x), String(y)]);
    await sleep(40);
  }
  run("xdotool", ["mouseup", "1"]);
  await H.driver.waitFor(`return JSON.parse(localStorage.getItem(${JSON.stringify(listKey)}))[0].graph.nodes.length === ${before + 1};`);
  const added = (await storedMap()).nodes.at(-1);
  assert.deepEqual([added.type, added.label, added.cloud], ["storage", "Simple Storage Service (S3)", { provider: "aws", service: "s3" }]);
  // At the drop point (a click would have added it at the view centre), within the grid's half step.
  const [centre, zoom] = await H.run(`
    const box = document.querySelector('.map-node[data-id="' + args[0] + '"] .map-node-card').getBoundingClientRect();
    return [[box.left + box.width / 2, box.top + box.height / 2], Number(document.querySelector(".map-stage").dataset.zoom)];`, added.id);
  assert.ok(Math.abs(centre[0] - to[0]) <= 4 * zoom + 1 && Math.abs(centre[1] - to[1]) <= 4 * zoom + 1, `centre ${centre} drop ${to}`);
});

test("Download .png saves checkout-on-aws.png into the download directory, twice the picture's width", async () => {
  await H.click(".diagram-actions [data-action='export']");
  await H.click('.export-format[data-format="png"] input');
  await H.click(".export-dialog .ask-actions .primary");
  const path = join(H.user.dirs.downloads, "checkout-on-aws.png");
  await H.driver.waitFor(`return document.querySelector(".export-done")?.textContent === ${JSON.stringify(`Saved to ${path}.`)};`);
  await waitUntil("the PNG is written", () => existsSync(path));
  const png = readFileSync(path);
  assert.deepEqual([...png.subarray(1, 4)], [0x50, 0x4e, 0x47]);
  const svgWidth = await H.run(`
    const map = JSON.parse(localStorage.getItem(args[0]))[0].graph;
    const xs = map.nodes.flatMap((n) => [n.x, n.x + n.width]);
    return Math.max(...xs) - Math.min(...xs) + 96;`, listKey);
  assert.equal(png.readUInt32BE(16), Math.ceil(svgWidth * 2));
});

test("Download .drawio saves the map's draw.io file, which names its nodes", async () => {
  await H.click('.export-format[data-format="drawio"] input');
  await H.click(".export-dialog .ask-actions .primary");
  const path = join(H.user.dirs.downloads, "checkout-on-aws.drawio");
  await H.driver.waitFor(`return document.querySelector(".export-done")?.textContent === ${JSON.stringify(`Saved to ${path}.`)};`);
  const text = readFileSync(path, "utf8");
  assert.match(text, /^<mxfile/);
  for (const label of ["Web shop", "API gateway", "Simple Storage Service (S3)"]) assert.ok(text.includes(label), label);
});
