// The interface shell in the real window against the stand-in: the desktop's version tooltip,
// the client headers through CORS from the app's own origin, no analytics and nothing fetched
// from outside, and the history keys and mouse buttons.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { demoWorkspace } from "../standin/handlers.mjs";
import { startStandin } from "../standin/standin.mjs";
import { Harness } from "./lib/harness.mjs";
import { signInWindow } from "./lib/session.mjs";
import { run, sleep, waitForWindow } from "./lib/x11.mjs";

let H;
let standin;
let windowId;


before(async () => {
  standin = await startStandin();
  standin.state.tokens.add("tok");
  H = await Harness.start();
  [windowId] = await waitForWindow();
  await signInWindow(H, standin.apiUrl);
  await H.driver.waitFor(`return document.querySelector(".frame") !== null && document.querySelector('[data-check="workspace"][data-status="ready"]') !== null;`);
});

after(async () => {
  await H?.stop();
  await standin?.close();
});

const active = () => H.run(`return document.querySelector(".rail-button[aria-current=page]")?.dataset.module ?? "";`);
async function waitActive(module) {
  await H.driver.waitFor(`return document.querySelector(".rail-button[aria-current=page]")?.dataset.module === ${JSON.stringify(module)};`);
}
function keys(combo) {
  run("xdotool", ["windowactivate", "--sync", windowId, "key", "--clearmodifiers", combo]);
}

test("the version button names the desktop build", async () => {
  const title = await H.run(`return document.querySelector(".version-button").title;`);
  assert.ok(title.startsWith("Quelvar Desktop v1.0.1 (9fbf1f30)"), title);
  assert.equal(title.split("\n")[1], "Click for details and what's new");
  assert.equal(await H.run(`return document.querySelector(".version-button").textContent;`), "v1.0.1");
});

test("server calls carry the desktop client headers through CORS from the app's origin", async () => {
  const [call] = standin.callsTo("GetModuleVisibility");
  assert.ok(call, "GetModuleVisibility was called");
  assert.equal(call.headers["movrane-client"], "desktop");
  assert.equal(call.headers["movrane-client-version"], "1.0.1");
  assert.equal(call.headers.origin, "quelvar-app://localhost");
  assert.equal(call.headers.authorization, "Bearer tok");
  assert.equal(standin.callsTo("ListWorkspaces").length >= 1, true);
});

test("no analytics: no outside request, no cookie, no consent banner", async () => {
  const page = await H.run(
    `return {
       resources: performance.getEntriesByType("resource").map((e) => e.name),
       scripts: [...document.scripts].map((s) => s.src),
       cookie: document.cookie,
       text: document.body.innerText,
       gtag: typeof window.gtag,
     };`,
  );
  const own = (url) => url === "" || url.startsWith("quelvar-app://localhost/") || url.startsWith(`${standin.origin}/`);
  assert.deepEqual(page.resources.filter((u) => !own(u)), []);
  assert.deepEqual(page.scripts.filter((u) => !own(u)), []);
  assert.ok(page.resources.some((u) => u.startsWith(standin.origin)), "the stand-in's calls are seen");
  assert.equal(page.cookie, "");
  assert.equal(page.gtag, "undefined");
  assert.equal(page.text.includes("We use Google Analytics and Microsoft Clarity cookies"), false);
});

test("Ctrl+[ and Ctrl+] walk the history, not inside a text field; mouse button 8 goes back", async () => {
  await H.click('.rail-button[data-module="collections"]');
  await waitActive("collections");
  await H.click('.rail-button[data-module="tests"]');
  await waitActive("tests");
  keys("ctrl+bracketleft");
  await waitActive("collections");
  // The seeded workspace is a server one: its collections have its own address.
  assert.equal(await H.run("return location.pathname;"), `/workspaces/${demoWorkspace.id}/collections`);
  keys("ctrl+bracketright");
  await waitActive("tests");

  // With the focus in the picker's search field the key stays with the field.
  await H.click(".picker-button");
  await H.driver.waitFor(`return document.activeElement?.placeholder === "Search workspaces...";`);
  keys("ctrl+bracketleft");
  await sleep(500);
  assert.equal(await active(), "tests");
  keys("Escape");
  await H.driver.waitFor(`return document.querySelector(".picker-popover") === null;`);

  run("xdotool", ["mousemove", "--window", windowId, "700", "500", "click", "8"]);
  await waitActive("collections");
  run("xdotool", ["mousemove", "--window", windowId, "700", "500", "click", "9"]);
  await waitActive("tests");
});
