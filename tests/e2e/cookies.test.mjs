// Cookies, redirects and the timings comparison in the real window with the real host: the login
// chain through the workspace's jar on the host's road and on the server road, deletion, 307 and
// cross-origin hops, the user's own Cookie header, the redirect limit, Secure over loopback, the
// jar switched off, and the comparison with its real confirmation dialog against the stand-in.
import assert from "node:assert/strict";
import { after, before, beforeEach, describe, test } from "node:test";
import { Harness } from "./lib/harness.mjs";
import { buildRoadsScript } from "./lib/page-script.mjs";
import { sleep } from "./lib/x11.mjs";
import { startRequestPeer } from "../peers/request_peer.mjs";
import { startStandin } from "../standin/standin.mjs";

let H;
let A;
let B;
let standin;

before(async () => {
  A = await startRequestPeer();
  B = await startRequestPeer();
  standin = await startStandin();
  const script = await buildRoadsScript({ cloudApiUrl: standin.apiUrl });
  H = await Harness.start();
  assert.equal(await H.run(`${script}\nreturn typeof window.quelvarRoads;`), "object");
});

after(async () => {
  await H?.stop();
  await A?.close();
  await B?.close();
  await standin?.close();
});

beforeEach(() => {
  A.log.length = 0;
  B.log.length = 0;
  standin.reset();
});

const send = (workspace, input) => H.run(`return window.quelvarRoads.cookieSend(args[0], args[1]);`, workspace, input);
const listing = (workspace) => H.run(`return window.quelvarRoads.cookieListing(args[0]);`, workspace);
const changes = () => H.run(`return window.quelvarRoads.cookieChangeCount();`);
const preference = (value) =>
  H.run(
    `if (args[0] === null) localStorage.removeItem("quelvar.desktop.sendVia"); else localStorage.setItem("quelvar.desktop.sendVia", args[0]); return true;`,
    value,
  );
const login = { method: "POST", url: "", headers: [{ name: "Content-Type", value: "application/x-www-form-urlencoded" }], bodyText: "a=1" };
const seen = (log) => log.map((e) => ({ method: e.method, path: e.path, cookie: e.headers.cookie, type: e.headers["content-type"], body: e.body }));
const loginLog = [
  { method: "POST", path: "/login", cookie: undefined, type: "application/x-www-form-urlencoded", body: "a=1" },
  { method: "GET", path: "/home", cookie: "sid=1", type: undefined, body: "" },
];

describe("the login chain through the jar", () => {
  test("on the host's road: the 200 after both hops, the cookie in the listing", async () => {
    const outcome = await send("w-local", { ...login, url: `${A.url}/login` });
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    const { result, hops } = outcome.value;
    assert.equal(result.statusCode, 200);
    assert.equal(result.sentVia, "local");
    assert.deepEqual(seen(A.log), loginLog);
    assert.deepEqual(hops.map((h) => h.disableRedirects), [true, true]);
    assert.equal(result.durationMs, hops[0].durationMs + hops[1].durationMs);
    const groups = await listing("w-local");
    assert.equal(groups.length, 1);
    assert.equal(groups[0].domain, "127.0.0.1");
    assert.deepEqual(
      groups[0].cookies.map(({ name, value, path, httpOnly, hostOnly }) => ({ name, value, path, httpOnly, hostOnly })),
      [{ name: "sid", value: "1", path: "/", httpOnly: true, hostOnly: true }],
    );
  });

  test("on the server road: the same log, every hop sent to the stand-in with redirects disabled", async () => {
    await preference("server");
    try {
      const outcome = await send("w-server", { ...login, url: `${A.url}/login` });
      assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
      assert.equal(outcome.value.result.sentVia, "server");
      assert.equal(outcome.value.result.statusCode, 200);
      assert.deepEqual(seen(A.log), loginLog);
      const calls = standin.callsTo("ExecuteHttpRequest");
      assert.equal(calls.length, 2);
      assert.deepEqual(calls.map((c) => c.request.disableRedirects), [true, true]);
    } finally {
      await preference(null);
    }
  });
});

describe("the jar's rules on real hops", () => {
  test("a logout's Max-Age=0 deletes the cookie; the next request carries none; one change", async () => {
    await send("w-logout", { method: "POST", url: `${A.url}/login` });
    const before = await changes();
    const out = await send("w-logout", { method: "GET", url: `${A.url}/logout` });
    assert.equal(out.value.result.statusCode, 200);
    assert.equal((await changes()) - before, 1);
    assert.deepEqual(await listing("w-logout"), []);
    A.log.length = 0;
    await send("w-logout", { method: "GET", url: `${A.url}/echo` });
    assert.equal(A.log[0].headers.cookie, undefined);
  });

  test("a 307 keeps the POST and its body; another origin loses Authorization and keeps the rest", async () => {
    await send("w-hops", { method: "POST", url: `${A.url}/r307`, bodyText: "payload" });
    assert.deepEqual(A.log.map((e) => [e.method, e.path, e.body]), [
      ["POST", "/r307", "payload"],
      ["POST", "/echo", "payload"],
    ]);
    const cross = await send("w-hops", {
      method: "GET",
      url: `${A.url}/cross?to=${B.port}`,
      headers: [{ name: "Authorization", value: "Bearer x" }, { name: "X-Trace", value: "1" }],
    });
    assert.equal(cross.value.result.statusCode, 200);
    assert.equal(A.log.at(-1).headers.authorization, "Bearer x");
    assert.equal(B.log.length, 1);
    assert.equal(B.log[0].headers.host, `localhost:${B.port}`);
    assert.equal(B.log[0].headers["x-trace"], "1");
    assert.equal(B.log[0].headers.authorization, undefined);
  });

  test("the user's own Cookie wins over the jar's cookie of that name", async () => {
    A.setCookies = ["sid=1; Path=/", "theme=dark; Path=/"];
    await send("w-mine", { method: "GET", url: `${A.url}/set-cookies` });
    A.log.length = 0;
    await send("w-mine", { method: "GET", url: `${A.url}/echo`, headers: [{ name: "Cookie", value: "sid=mine" }] });
    assert.equal(A.log[0].headers.cookie, "sid=mine; theme=dark");
  });

  test("a redirect loop stops after 20 redirects, the 21st request being the last", async () => {
    const outcome = await send("w-loop", { method: "GET", url: `${A.url}/loop` });
    assert.deepEqual(outcome, { ok: false, error: { type: "error", name: "Error", text: "Stopped after 20 redirects." } });
    assert.equal(A.log.filter((e) => e.path === "/loop").length, 21);
  });

  test("a Secure cookie from http://127.0.0.1 is kept and sent back there", async () => {
    A.setCookies = ["s=1; Secure; Path=/"];
    await send("w-secure", { method: "GET", url: `${A.url}/set-cookies` });
    A.log.length = 0;
    await send("w-secure", { method: "GET", url: `${A.url}/echo` });
    assert.equal(A.log[0].headers.cookie, "s=1");
  });

  test("with the jar off no Cookie is added and the host follows the redirects itself", async () => {
    await send("w-off", { method: "POST", url: `${A.url}/login` });
    await H.run(`window.quelvarRoads.setCookieJarEnabled("w-off", false); return true;`);
    assert.equal(await H.run(`return localStorage.getItem("quelvar.desktop.cookieJar.enabled.w-off");`), "off");
    A.log.length = 0;
    const outcome = await send("w-off", { ...login, url: `${A.url}/login` });
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.deepEqual(outcome.value.hops.map((h) => h.disableRedirects), [false]);
    assert.equal(outcome.value.result.statusCode, 401);
    assert.deepEqual(A.log.map((e) => [e.method, e.path, e.headers.cookie]), [
      ["POST", "/login", undefined],
      ["GET", "/home", undefined],
    ]);
  });
});

describe("comparing with the Quelvar server", () => {
  const dialogText = () => H.run(`return document.querySelector(".ask-dialog #ask-message")?.textContent ?? null;`);
  async function waitForDialog() {
    for (let i = 0; i < 300; i++) {
      const text = await dialogText();
      if (text !== null) return text;
      await sleep(50);
    }
    throw new Error("no confirmation dialog");
  }
  const post = () => ({ method: "POST", url: `${A.url}/echo`, bodyText: "shown body" });
  const start = (id, runs = 5) => H.run(`window.quelvarRoads.startCompare(args[0], args[1], { sentVia: "local", statusCode: 200 }, args[2]); return true;`, id, post(), runs);
  const settle = (id) => H.run(`return window.quelvarRoads.settleCompare(args[0]);`, id);

  test("a POST asks first; after Yes the host's five runs come before the server's five", async () => {
    await start("yes");
    assert.equal(await waitForDialog(), "Send this POST 10 times (it may change data)");
    await H.click(".ask-dialog button.primary");
    const outcome = await settle("yes");
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.equal(A.log.length, 10);
    assert.ok(A.log.every((e) => e.method === "POST" && e.body === "shown body"));
    const agents = A.log.map((e) => (e.headers["user-agent"] === "Quelvar-Desktop/1.0.1" ? "host" : "server"));
    assert.deepEqual(agents, ["host", "host", "host", "host", "host", "server", "server", "server", "server", "server"]);
    assert.equal(standin.callsTo("ExecuteHttpRequest").length, 5);
    assert.deepEqual(outcome.value.table.map((r) => r.key).slice(0, 1), ["total"]);
    assert.match(outcome.value.verdict, /(about the same time|faster than)/);
  });

  test("after No nothing is sent", async () => {
    await start("no");
    await waitForDialog();
    await H.click(".ask-dialog button:not(.primary)");
    const outcome = await settle("no");
    assert.equal(outcome.value.declined, true);
    assert.deepEqual(A.log, []);
    assert.deepEqual(standin.callsTo("ExecuteHttpRequest"), []);
  });

  test("a failing server stops the server runs with its text", async () => {
    standin.fault("ExecuteHttpRequest", { code: "Internal", message: "boom" });
    await start("boom", 3);
    await waitForDialog();
    await H.click(".ask-dialog button.primary");
    const outcome = await settle("boom");
    assert.equal(outcome.value.failure, "The Quelvar server could not send it: boom");
    assert.equal(outcome.value.local.length, 3);
    assert.equal(standin.callsTo("ExecuteHttpRequest").length, 1);
  });
});
