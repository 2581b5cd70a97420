// Request sharing in Chromium, as the hosted web app at its own origin: a stand-in command-line
// agent on a fixed port receives the captures of real sends (secrets replaced, or not), the card
// pairs with it, an older agent (the real desktop agent, build/agent-test-harness) is told apart,
// and a send never waits for its share. This suite runs one file at a time; the agents take the
// free fixed ports.
import { after, afterEach, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startAgentRun, waitFor } from "./agent-pages.mjs";
import { agentPorts, startAgentStandin } from "../../peers/agent-standin.mjs";
import { startHarness } from "../../web_agent/agent-harness.mjs";
import { measureTextContrast, themeIds, verdict } from "../lib/contrast.mjs";

const tokenKey = "quelvar.web.desktopAgentToken";
const shareKey = "quelvar.web.aiShare";
const oldAgent =
  'The agent on this computer cannot collect requests for AI tools. Update the Quelvar CLI (npm i -g @quelvar/cli) and restart "quelvar agent". Quelvar Desktop cannot do this yet.';
const onText =
  "On. Requests you send are kept by the agent in memory for an hour; nothing goes to the Quelvar server. Ask your AI to use list_captured_requests.";

let agents, peer, free;
before(async () => {
  agents = await startAgentRun();
  ({ peer, free } = agents);
});
after(() => agents?.close());

const running = [];
let tab;
afterEach(async () => {
  await tab?.close();
  tab = undefined;
  for (const agent of running.splice(0)) await agent.close();
});

async function cli(options = {}) {
  const agent = await startAgentStandin({ port: free[0], agent: "quelvar-cli", version: "2.0.0", ...options });
  running.push(agent);
  return agent;
}

/** The page at the app origin with the roads; `app` opens the interface's own page (styled). */
async function page(storage = {}, { app = false } = {}) {
  tab = await agents.open(storage, { app });
  return tab.page;
}

/** A page paired with `agent` and sharing on. */
const sharingPage = (agent, settings = { enabled: true, includeSecrets: false }, more = {}) => {
  agent.paired = true;
  return page({ [tokenKey]: agent.token, [shareKey]: JSON.stringify(settings), ...more });
};

const captured = (agent, count = 1) => waitFor(() => agent.context.batches.flat().length >= count && agent.context.batches.flat(), `${count} capture(s) arrived`);
const share = (p, plain, answered = { statusCode: 200, status: "200 OK" }) => p.evaluate(([x, a]) => window.quelvarRoads.sharing.share(x, a), [plain, answered]);
const stored = (p, key) => p.evaluate((k) => localStorage.getItem(k), key);

describe("shared sends", () => {
  it("a send through the server is shared with its secrets replaced; the send's own answer is untouched", async () => {
    const agent = await cli();
    const p = await sharingPage(agent, undefined, { "quelvar.web.sendVia": "server" });
    const outcome = await p.evaluate(
      (url) => window.quelvarRoads.send({ method: "POST", url, headers: [{ name: "Authorization", value: "Bearer abcdefgh12345" }, { name: "Content-Type", value: "application/json" }], bodyText: '{"user":{"password":"hunter2"}}' }),
      `${peer.url}/cookies`,
    );
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.equal(outcome.value.sentVia, "server");
    assert.equal(outcome.value.bodyText, '{"ok":true}');
    assert.deepEqual(outcome.value.headers.filter((h) => h.name.toLowerCase() === "set-cookie").map((h) => h.value), ["sid=abc123; HttpOnly", "theme=dark"]);

    const [capture] = await captured(agent);
    assert.deepEqual(Object.keys(capture), ["kind", "capturedAt", "method", "url", "requestHeaders", "requestBody", "status", "statusText", "responseHeaders",
      "responseBody", "responseTruncated", "mimeType", "durationMs", "secretsIncluded", "redacted"]);
    assert.deepEqual(capture.requestHeaders, [{ name: "Authorization", value: "Bearer {{authToken}}" }, { name: "Content-Type", value: "application/json" }]);
    assert.equal(capture.requestBody, '{"user":{"password":"{{password}}"}}');
    assert.deepEqual(capture.responseHeaders.filter((h) => h.name.toLowerCase() === "set-cookie").map((h) => h.value), ["{{redacted}}", "{{redacted}}"]);
    assert.deepEqual(capture.redacted, [
      "request header Authorization → Bearer {{authToken}}",
      "response header set-cookie removed",
      "request body field user.password → {{password}}",
    ]);
    assert.equal(capture.secretsIncluded, false);
    assert.equal(capture.statusText, "OK");
    assert.equal(capture.responseBody, '{"ok":true}');
    assert.equal(capture.mimeType, "application/json");
    assert.equal(agent.context.batches.length, 1);
  });

  it("only http and https addresses are shared, in any case", async () => {
    const agent = await cli();
    const p = await sharingPage(agent);
    for (const url of [`ws://127.0.0.1:${peer.port}/`, `grpc://127.0.0.1:${peer.port}`, `HTTPS://127.0.0.1:${peer.port}/x`]) {
      assert.equal((await share(p, { method: "GET", url })).ok, true);
    }
    const [capture] = await captured(agent);
    assert.equal(capture.url, `HTTPS://127.0.0.1:${peer.port}/x`);
    assert.equal(agent.context.batches.flat().length, 1);
  });

  it("variable names, query parameters, and a body without secrets byte for byte", async () => {
    const agent = await cli();
    const p = await sharingPage(agent);
    const json = [{ name: "Content-Type", value: "application/json" }];
    await share(p, { method: "POST", url: `${peer.url}/a?apiKey=abc&api_key_url=x`, headers: json, bodyText: '{"1st-token":"abc"}' });
    await share(p, { method: "POST", url: `${peer.url}/b`, headers: json, bodyText: '{\n  "a": 1\n}' });
    const [first, second] = await captured(agent, 2);
    assert.equal(first.requestBody, '{"1st-token":"{{v1stToken}}"}');
    assert.equal(first.url, `${peer.url}/a?apiKey={{apiKey}}&api_key_url=x`);
    assert.equal(second.requestBody, '{\n  "a": 1\n}');
    assert.deepEqual(second.redacted, []);
  });

  it("with secrets included the capture carries them as sent, and no notes", async () => {
    const agent = await cli();
    const p = await sharingPage(agent, { enabled: true, includeSecrets: true });
    await share(p, { method: "POST", url: `${peer.url}/raw`, headers: [{ name: "Authorization", value: "Bearer abcdefgh12345" }], bodyText: "password=hunter2" });
    const [capture] = await captured(agent);
    assert.deepEqual(capture.requestHeaders, [{ name: "Authorization", value: "Bearer abcdefgh12345" }]);
    assert.equal(capture.requestBody, "password=hunter2");
    assert.equal(capture.secretsIncluded, true);
    assert.equal("redacted" in capture, false);
  });

  it("an agent that refuses the token turns sharing off and keeps includeSecrets", async () => {
    const agent = await cli();
    agent.context.unauthorized = true;
    const p = await sharingPage(agent, { enabled: true, includeSecrets: true });
    await share(p, { method: "GET", url: `${peer.url}/x` });
    assert.equal(await stored(p, shareKey), '{"enabled":false,"includeSecrets":true}');
  });

  it("the send's answer does not wait for a slow share", async () => {
    const agent = await cli();
    agent.context.delays["/v1/context/requests"] = 4_000;
    const p = await sharingPage(agent, undefined, { "quelvar.web.sendVia": "server" });
    const outcome = await p.evaluate((url) => window.quelvarRoads.send({ method: "GET", url }), `${peer.url}/plain?slow-share`);
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    // The share is still on its way when the send has its answer.
    assert.equal(agent.context.batches.length, 0);
    await captured(agent);
  });
});

describe("the context client against the stand-in", () => {
  it("450 captures: three batches of 200, 200 and 50, in order; 450 accepted", async () => {
    const agent = await cli();
    const p = await sharingPage(agent);
    const sent = await p.evaluate(() => window.quelvarRoads.sharing.send(450));
    assert.equal(sent.ok, true, JSON.stringify(sent.error));
    assert.equal(sent.value.accepted, 450);
    assert.deepEqual(agent.context.batches.map((b) => b.length), [200, 200, 50]);
    assert.deepEqual(agent.context.batches.flat().map((c) => c.url), Array.from({ length: 450 }, (_, i) => `http://127.0.0.1:9/${i}`));
  });

  it("hello: an agent without the routes is passed over; only such agents give old_agent", async () => {
    const older = await cli();
    older.context.missing = true;
    const current = await startAgentStandin({ port: free[1], agent: "quelvar-cli", version: "2.0.0" });
    running.push(current);
    const p = await page();
    assert.deepEqual(await p.evaluate(() => window.quelvarRoads.sharing.hello("")), { ok: true, value: { paired: false, version: "2.0.0" } });
    assert.deepEqual([older.calls(), current.calls()], [["GET /v1/context/hello"], ["GET /v1/context/hello"]]);
    await current.close();
    const outcome = await p.evaluate(() => window.quelvarRoads.sharing.hello(""));
    assert.deepEqual(outcome.error, { type: "error", name: "ContextError", code: "old_agent", text: oldAgent });
  });

  it("enabling: denied and expired in the agent's terminal; sharing stays off", async () => {
    const agent = await cli();
    const p = await page();
    for (const [answer, code, text] of [["deny", "denied", "The request was denied in the Quelvar agent."], ["expire", "expired", "The approval timed out. Try again and answer in the agent's terminal."]]) {
      const enabling = p.evaluate(() => window.quelvarRoads.sharing.enable());
      await waitFor(() => agent.pairing === "pending", "the pairing started");
      agent[answer]();
      assert.deepEqual((await enabling).error, { type: "error", name: "ContextError", code, text });
    }
    assert.equal(await stored(p, shareKey), null);
  });
});

describe("the settings card", () => {
  it("turning it on pairs in the terminal: looking, the code, then on, with the agent's token kept", async () => {
    const agent = await cli();
    agent.context.delays["/v1/context/hello"] = 1_000;
    // The interface's own page, so the card is styled as users see it (the consent answered).
    const p = await page({ "quelvar.analyticsConsent": "denied" }, { app: true });
    await p.evaluate(() => window.quelvarRoads.sharing.mountCard());
    const status = p.locator("#share-card [role=status]");
    await p.locator("#share-card").getByRole("switch", { name: "Share requests I send with the Quelvar agent on this computer" }).click();
    await waitFor(async () => (await status.textContent()) === "Looking for the Quelvar agent…", "the card looks for the agent");
    await waitFor(async () => (await status.textContent()) === "Approve code 1234 in the terminal running quelvar agent.", "the card shows the code");
    agent.approve();
    await waitFor(async () => (await status.textContent()) === onText, "sharing is on");
    assert.equal(await stored(p, shareKey), '{"enabled":true,"includeSecrets":false}');
    assert.equal(await stored(p, tokenKey), agent.token);
  });

  it("its texts, the off line and a failure, are readable in every theme", async () => {
    // No command-line agent runs here, so turning it on fails at once with a line in the danger colour.
    const p = await page({ "quelvar.analyticsConsent": "denied" }, { app: true });
    await p.evaluate(() => window.quelvarRoads.sharing.mountCard());
    const readable = async (state) => {
      for (const theme of themeIds) {
        await p.evaluate((id) => document.documentElement.setAttribute("data-theme", id), theme);
        const { failing } = verdict(await p.evaluate(measureTextContrast, "#share-card"));
        assert.deepEqual(failing.map((f) => `${f.text} ${f.ratio.toFixed(2)} < ${f.needs}`), [], `${theme}, ${state}`);
      }
    };
    await readable("off");
    await p.locator("#share-card").getByRole("switch").first().click();
    await p.locator("#share-card .settings-card-failed").waitFor();
    await readable("failed");
  });
});

describe("beside the real agent", () => {
  let harness, dir;
  before(async () => {
    dir = mkdtempSync(join(tmpdir(), "sharing-"));
    harness = await startHarness(dir, { ports: [free[0]] });
    assert.equal(harness.port, free[0]);
  });
  after(async () => {
    await harness?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  it("with only the desktop's agent, the card says it cannot collect requests; sharing stays off", async () => {
    const p = await page();
    await p.evaluate(() => window.quelvarRoads.sharing.mountCard());
    await p.locator("#share-card").getByRole("switch").first().click();
    const status = p.locator("#share-card [role=status]");
    await waitFor(async () => (await status.textContent()) === oldAgent, "the older agent's text");
    assert.equal(await p.locator("#share-card").getByRole("switch").first().isChecked(), false);
    assert.equal(await stored(p, shareKey), null);
  });

  it("turning sharing on pairs with the command-line agent behind it; the desktop agent then asks to pair again", async () => {
    const cliAgent = await startAgentStandin({ port: free[1], agent: "quelvar-cli", version: "2.0.0" });
    running.push(cliAgent);
    const p = await page({ "quelvar.web.sendVia": "desktop" });
    const calls = [];
    p.on("request", (request) => {
      const url = new URL(request.url());
      if (agentPorts.includes(Number(url.port))) calls.push(`${url.port} ${request.method()} ${url.pathname}`);
    });
    // Paired with the desktop's agent first.
    const desktopToken = p.evaluate(async (port) => {
      const asked = await (await fetch(`http://127.0.0.1:${port}/v1/pair`, { method: "POST" })).json();
      return (await (await fetch(`http://127.0.0.1:${port}/v1/pair/${asked.pairingId}?wait=1`)).json()).token;
    }, harness.port);
    const asked = JSON.parse(await harness.lines('{"event":"pairing_requested"'));
    harness.send(`answer ${asked.pairing.id} true`);
    await p.evaluate(([key, token]) => localStorage.setItem(key, token), [tokenKey, await desktopToken]);

    const enabling = p.evaluate(() => window.quelvarRoads.sharing.enable());
    await waitFor(() => cliAgent.pairing === "pending", "the command-line agent is asked");
    cliAgent.approve();
    assert.equal((await enabling).ok, true);
    // 404 from the desktop's agent, then the command-line agent; pairing asks its remembered port first.
    // (Ports before theirs may be another program's on a shared machine: left out.)
    const ours = (c) => c.endsWith("/v1/context/hello") && [free[0], free[1]].some((port) => c.startsWith(`${port} `));
    assert.deepEqual(calls.filter(ours), [free[0], free[1], free[1]].map((port) => `${port} GET /v1/context/hello`));
    assert.equal(await stored(p, tokenKey), cliAgent.token);

    // The one token key now holds the command-line agent's token: the desktop's agent refuses it.
    const sent = p.evaluate((url) => window.quelvarRoads.send({ method: "GET", url }), `${peer.url}/plain?after-sharing`);
    await p.getByRole("dialog", { name: "Allow this web app in Quelvar Desktop" }).waitFor();
    const again = JSON.parse(await harness.lines('{"event":"pairing_requested"'));
    harness.send(`answer ${again.pairing.id} true`);
    const outcome = await sent;
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.equal(outcome.value.sentVia, "desktop");
    assert.ok(calls.includes(`${free[0]} POST /v1/execute`), calls.join("\n"));
  });
});
