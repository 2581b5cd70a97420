// The response history where the user meets it, in Chromium against the stand-in: the stored
// history of the open workspace in the drawer's Network and Performance tabs, an unreadable
// entry left out, and Clear emptying the stored list.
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

const key = `quelvar:http-response-history:org-demo:${demoWorkspace.id}`;
const entry = (n, statusCode, at) => ({ id: `e${n}`, method: "GET", url: `https://api.example/items/${n}?q=1`, status: `${statusCode}`, statusCode, durationMs: 10 * n, bodyBytes: 2048 * n, timestamp: at });

describe("the response history in the drawer", () => {
  it("lists the stored answers, sums them up in Performance and clears the stored list", async () => {
    const stored = [entry(2, 404, "2026-01-01T10:00:02.000Z"), { id: "broken", method: "GET" }, entry(1, 200, "2026-01-01T10:00:01.000Z")];
    tab = await run.open(`${run.pageOrigin}/collections`, { storage: { "movrane.authSession": sessionRecord(), [key]: JSON.stringify(stored) } });
    const { page } = tab;
    await page.waitForSelector(".collections[data-loaded=true]");
    await page.locator('[data-drawer-tab="Network"]').click();
    const rows = await page.locator(".drawer-table tbody tr").evaluateAll((trs) => trs.map((tr) => [...tr.querySelectorAll("td")].map((td) => td.textContent)));
    assert.deepEqual(
      rows.map((r) => [r[0], r[1], r[2], r[3], r[5], r[6]]),
      [
        ["GET", "200", "api.example", "/items/1?q=1", "10ms", "2.0KB"],
        ["GET", "404", "api.example", "/items/2?q=1", "20ms", "4.0KB"],
      ],
    );
    await page.locator('[data-drawer-tab="Performance"]').click();
    assert.deepEqual(await page.locator(".drawer-metrics dd").allTextContents(), ["20ms", "4.0KB", "15ms", "1/2"]);
    await page.screenshot({ path: `${process.env.TMPDIR ?? "/tmp"}/quelvar-response-history.png` });
    await page.getByRole("button", { name: "Clear performance" }).click();
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), key), null);
    await page.locator('[data-drawer-tab="Network"]').click();
    await page.getByText(/^No network entries yet\./).waitFor();
  });
});
