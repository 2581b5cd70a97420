// Updates and what's new in a browser: no update pieces in Settings, no automatic what's-new
// dialog and no quiet check even long after the frame shows; a check asked of the store says
// updates need the desktop app; the manual what's-new dialog still opens.
import { after, afterEach, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startRun } from "./harness.mjs";
import { sessionRecord } from "../lib/session.mjs";
import { buildPageScript } from "../lib/page-script.mjs";

let run;
let tab;
let script;
before(async () => {
  run = await startRun();
  run.standin.state.tokens.add("tok");
  script = await buildPageScript("src/updates/testing/page.ts", "quelvarUpdatesPage", { cloudApiUrl: run.standin.apiUrl });
});
after(() => run?.close());
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

async function open(path, storage = {}) {
  tab = await run.open(`${run.pageOrigin}${path}`, {
    storage: { "movrane.authSession": sessionRecord(), ...storage },
    beforeGoto: (page) => page.clock.install(),
  });
  await tab.page.waitForSelector(".frame");
  return tab.page;
}

describe("in a browser", () => {
  it("Settings has no update pieces, and no what's-new dialog shows after an update's notes were last seen", async () => {
    const page = await open("/settings", { "movrane.changelog.lastSeenVersion": "0.1.0" });
    await page.waitForSelector(".placeholder-view[data-module=settings]");
    await page.clock.runFor(10_000);
    assert.equal(await page.$(".about-updates"), null);
    assert.equal(await page.$("[role=dialog]"), null);
    // Nothing was marked seen either: the automatic dialog never ran.
    assert.equal(await page.evaluate(() => localStorage.getItem("movrane.changelog.lastSeenVersion")), "0.1.0");
  });

  it("the store's quiet check does nothing; one asked for says updates need the desktop app", async () => {
    const page = await open("/");
    await page.addScriptTag({ content: script });
    assert.deepEqual(await page.evaluate(() => window.quelvarUpdates.check(true)), { status: "idle", error: null });
    assert.deepEqual(await page.evaluate(() => window.quelvarUpdates.check(false)), {
      status: "error",
      error: "Updates are only available in the installed desktop app.",
    });
  });

  it("the manual event still shows every note", async () => {
    const page = await open("/");
    await page.evaluate(() => window.dispatchEvent(new Event("movrane:whats-new-manual")));
    await page.waitForSelector(".whats-new-dialog");
    assert.deepEqual(await page.$$eval(".whats-new-entry h3 span:first-child", (spans) => spans.map((s) => s.textContent)), ["v1.0.1", "v1.0.0", "v0.1.0"]);
    assert.equal(await page.$(".whats-new-dialog input[type=checkbox]"), null);
  });
});
