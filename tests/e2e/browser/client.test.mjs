// The server client layer in real Chromium against the stand-in: what a call carries on the
// wire, the texts of failures, the session and policy rules, redirects and conflicts.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startRun } from "./harness.mjs";

let run;
let tab;
before(async () => {
  // A trailing slash on the built-in address: the client must remove it.
  run = await startRun({ cloudApiUrl: (s) => `${s.apiUrl}/` });
});
after(() => run?.close());
beforeEach(() => run.standin.reset());
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

async function harness(storage = {}) {
  tab = await run.open(run.harnessUrl, { storage });
  await tab.page.waitForSelector("body[data-ready=yes]", { state: "attached" });
  return tab.page;
}

const sessionStorageKeys = { "movrane.authSession": "{}", "movrane.accessToken": " tok ", "movrane.access_token": "x", accessToken: "y" };

describe("in Chromium", () => {
  it("ListWorkspaces goes out binary, with the trimmed token and the web client kind", async () => {
    run.standin.state.tokens.add("tok");
    const page = await harness({ "movrane.accessToken": " tok " });
    assert.equal(await page.evaluate(() => window.harness.isDesktopHost()), false);
    const result = await page.evaluate(() => window.harness.listWorkspaces("org-demo"));
    assert.equal(result.ok, true);
    const [call] = run.standin.calls;
    assert.equal(call.path, "/api/movrane.workspaces.v1.WorkspaceService/ListWorkspaces");
    assert.equal(call.headers["content-type"], "application/proto");
    assert.equal(call.headers.authorization, "Bearer tok");
    assert.equal(call.headers["movrane-client"], "web");
    assert.equal("movrane-client-version" in call.headers, false);
  });

  it("a failed CreateWorkspace shows the detail, else the server's own message", async () => {
    run.standin.state.tokens.add("tok");
    const page = await harness({ "movrane.accessToken": "tok" });
    run.standin.fault("CreateWorkspace", {
      code: "AlreadyExists",
      message: "workspace name taken",
      detail: { msg: "Pick another name.", code: "3.4.1", grpcStatus: "ALREADY_EXISTS" },
      count: 1,
    });
    const withDetail = await page.evaluate(() => window.harness.createWorkspace("org-demo", "A"));
    assert.equal(withDetail.error.text, "Pick another name.");
    assert.equal(withDetail.error.productCode, "3.4.1");
    run.standin.fault("CreateWorkspace", { code: "InvalidArgument", message: "Names are at most 64 characters.", headers: { "Movrane-Error-Code": "3.4.2" }, count: 1 });
    const without = await page.evaluate(() => window.harness.createWorkspace("org-demo", "A"));
    assert.equal(without.error.text, "Names are at most 64 characters.");
    // Read through CORS: only an exposed header reaches the page.
    assert.equal(without.error.productCode, "3.4.2");
    assert.equal(without.error.status, "invalid_argument");
    for (const text of [withDetail.error.text, without.error.text]) assert.doesNotMatch(text, /^\[/);
  });

  it("an unauthenticated query clears the session, fires the event once and is not retried", async () => {
    const page = await harness(sessionStorageKeys);
    run.standin.fault("ListCollections", { code: "Unauthenticated", message: "Session ended." });
    const result = await page.evaluate(() => window.harness.queryCollections());
    assert.equal(result.ok, false);
    assert.deepEqual(await page.evaluate(() => window.harness.storedKeys()), []);
    assert.deepEqual(await page.evaluate(() => window.harness.events), ["movrane:auth-session-expired"]);
    assert.equal(run.standin.callsTo("ListCollections").length, 1);
  });

  it("an unavailable query is retried once", async () => {
    const page = await harness();
    run.standin.fault("ListCollections", { code: "Unavailable", message: "Try later." });
    await page.evaluate(() => window.harness.queryCollections());
    assert.equal(run.standin.callsTo("ListCollections").length, 2);
  });

  it("the security-policy marker mfa_required fires its event", async () => {
    const page = await harness();
    run.standin.fault("ListWorkspaces", { code: "PermissionDenied", message: "Two-step verification is required.", headers: { "Movrane-Security-Policy": "mfa_required" } });
    await page.evaluate(() => window.harness.listWorkspaces("org-demo"));
    assert.deepEqual(await page.evaluate(() => window.harness.events), ["movrane:security-policy-mfa-required"]);
  });

  it("a 307 answer fails the call and its target is never asked", async () => {
    const page = await harness();
    const target = `${run.standin.apiUrl}/movrane.quelvar.v1.QuelvarService/GetRequest`;
    run.standin.fault("ListCollections", { raw: { status: 307, headers: { location: target, "access-control-allow-origin": run.pageOrigin } } });
    const result = await page.evaluate(() => window.harness.listCollections());
    assert.equal(result.ok, false);
    assert.equal(run.standin.callsTo("GetRequest").length, 0);
  });

  it("a stale SaveRequest fails with 2.1.4 and carries the stored record", async () => {
    run.standin.state.tokens.add("tok");
    const page = await harness({ "movrane.accessToken": "tok" });
    assert.equal((await page.evaluate(() => window.harness.saveRequest("r1", "first", "0"))).ok, true);
    assert.equal((await page.evaluate(() => window.harness.saveRequest("r1", "second", "1"))).ok, true);
    const conflict = await page.evaluate(() => window.harness.staleSaveConflict("r1", "1"));
    assert.equal(conflict.productCode, "2.1.4");
    assert.deepEqual(conflict.stored, { id: "r1", name: "second", version: "2" });
  });

  it("the interface's own page loads without errors", async () => {
    tab = await run.open(`${run.pageOrigin}/some/deep/path`);
    await tab.page.waitForSelector("#root > *");
  });
});
