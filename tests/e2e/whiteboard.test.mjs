// Whiteboards in the real window: the editor draws with its fonts and code from the program's own
// files (nothing off "quelvar-app" or loopback), and ".excalidraw" is saved into the download
// directory under the board's name.
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { openDiagramsWindow } from "./lib/diagrams.mjs";
import { waitUntil } from "./lib/x11.mjs";

let H;
let standin;

before(async () => {
  ({ H, standin } = await openDiagramsWindow());
  await H.click(".diagram-new > button");
  await H.click('.diagram-new-menu [data-kind="whiteboard"]');
  await H.driver.waitFor(`return document.querySelector(".whiteboard-editor .excalidraw canvas") !== null;`, 60);
});

after(async () => {
  await H?.stop();
  await standin?.close();
});

test("the editor draws the starter with its fonts from the program, and nothing from off the computer", async () => {
  // The editor's hand-drawn font is loaded: the starter's texts use it.
  await H.driver.waitFor(`return [...document.fonts].some((f) => f.family === "Excalifont" && f.status === "loaded");`, 30);
  assert.equal(await H.run(`return window.EXCALIDRAW_ASSET_PATH;`), "quelvar-app://localhost/excalidraw-assets/");
  // The font files are the program's own: one read back from there is a WOFF2 font.
  const font = readdirSync(new URL("../../ui/node_modules/@excalidraw/excalidraw/dist/prod/fonts/Excalifont/", import.meta.url)).find((name) => name.endsWith(".woff2"));
  const magic = await H.run(
    `const answer = await fetch(window.EXCALIDRAW_ASSET_PATH + "fonts/Excalifont/" + args[0]);
     return [answer.status, String.fromCharCode(...new Uint8Array(await answer.arrayBuffer()).slice(0, 4))];`,
    font,
  );
  assert.deepEqual(magic, [200, "wOF2"]);
  // WebKitGTK lists only network resources in resource timing: any from off this computer (the
  // editor's content network included) would show there.
  const resources = await H.run(`return performance.getEntriesByType("resource").map((entry) => entry.name);`);
  const off = resources.filter((name) => {
    const url = new URL(name);
    return !(["quelvar-app:", "data:", "blob:"].includes(url.protocol) || ["127.0.0.1", "localhost"].includes(url.hostname));
  });
  assert.deepEqual(off, []);
});

test("Download .excalidraw of My Board!! saves my-board.excalidraw, a scene file", async () => {
  // Typed as a user types, through WebDriver.
  const element = await H.driver.request("POST", H.driver.sessionPath("/element"), { using: "css selector", value: ".diagram-name" });
  const id = Object.values(element)[0];
  await H.driver.request("POST", H.driver.sessionPath(`/element/${id}/clear`), {});
  await H.driver.request("POST", H.driver.sessionPath(`/element/${id}/value`), { text: "My Board!!" });
  await H.driver.waitFor(`return document.querySelector(".diagram-name").value === "My Board!!";`);
  await H.click('.whiteboard-bar [data-download="excalidraw"]');
  const path = join(H.user.dirs.downloads, "my-board.excalidraw");
  await waitUntil("the scene is saved", () => existsSync(path));
  await waitUntil("the scene is written", () => readFileSync(path, "utf8").trim().endsWith("}"));
  const scene = JSON.parse(readFileSync(path, "utf8"));
  assert.equal(scene.type, "excalidraw");
  assert.ok(scene.elements.some((e) => e.type === "text" && e.text === "Client"));
});
