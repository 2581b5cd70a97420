// The analytics layer switched on in Chromium: the build's production origin is the test page's
// own and both script addresses point at loopback, so nothing outside is ever asked.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startRun } from "./harness.mjs";
import { sessionRecord } from "../lib/session.mjs";

let run;
let tab;
let scripts;
before(async () => {
  run = await startRun({
    buildEnv: (_standin, origin) => ({
      QUELVAR_WEB_APP_ORIGIN: origin,
      QUELVAR_ANALYTICS_GTAG_URL: `${origin}/analytics/gtag.js?id=G-LOOPBACK1`,
      QUELVAR_ANALYTICS_CLARITY_URL: `${origin}/analytics/clarity.js`,
    }),
  });
});
after(() => run?.close());
beforeEach(() => {
  run.standin.reset();
  run.standin.state.tokens.add("tok");
  scripts = [];
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

const bannerText =
  "We use Google Analytics and Microsoft Clarity cookies to see how the app is used and fix what gets in the way. Clarity hides all text you type and see. Nothing is used for ads.";

const session = sessionRecord();

async function open(storage = {}) {
  const analytics = (route) => {
    scripts.push(new URL(route.request().url()).pathname);
    return route.fulfill({ status: 200, contentType: "text/javascript", body: "" });
  };
  tab = await run.open(`${run.pageOrigin}/`, { storage: { "movrane.authSession": session, ...storage }, routes: [["**/analytics/**", analytics]] });
  await tab.page.waitForSelector(".frame");
  return tab.page;
}

describe("analytics on the production host", () => {
  it("asks first, loads nothing until accepted, then both scripts", async () => {
    const page = await open();
    await page.waitForSelector(".consent-banner");
    assert.equal(await page.textContent(".consent-banner p"), bannerText);
    assert.equal(await page.getByRole("link", { name: "Privacy policy" }).count(), 1);
    assert.deepEqual(scripts, []);
    await page.getByRole("button", { name: "Accept" }).click();
    await page.waitForFunction(() => document.querySelectorAll("script[src*='/analytics/']").length === 2);
    await page.waitForFunction(() => performance.getEntriesByType("resource").filter((e) => e.name.includes("/analytics/")).length === 2);
    assert.deepEqual(scripts.sort(), ["/analytics/clarity.js", "/analytics/gtag.js"]);
    await page.waitForFunction(() => window.dataLayer?.some((entry) => entry[0] === "config" && entry[1] === "G-LOOPBACK1"));
    assert.equal(await page.evaluate(() => localStorage.getItem("quelvar.analyticsConsent")), "granted");
    assert.equal(await page.locator(".consent-banner").count(), 0);
  });

  it("a stored acceptance starts at once; a refusal never loads a script", async () => {
    let page = await open({ "quelvar.analyticsConsent": "granted" });
    await page.waitForFunction(() => document.querySelectorAll("script[src*='/analytics/']").length === 2);
    assert.equal(await page.locator(".consent-banner").count(), 0);
    await tab.close();
    tab = undefined;
    scripts = [];

    page = await open();
    await page.getByRole("button", { name: "Decline" }).click();
    assert.equal(await page.evaluate(() => localStorage.getItem("quelvar.analyticsConsent")), "denied");
    await page.reload();
    await page.waitForSelector(".frame");
    assert.equal(await page.locator(".consent-banner").count(), 0);
    assert.equal(await page.evaluate(() => document.querySelectorAll("script[src*='/analytics/']").length), 0);
    assert.equal(await page.evaluate(() => typeof window.gtag), "undefined");
    assert.deepEqual(scripts, []);
  });
});
