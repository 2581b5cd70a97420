// The local model client in Chromium, as the hosted web app at its own origin: the page's own
// fetch to the fake model server (CORS on or off) with the answer-format fallback and the failure
// texts, the stand-in extension handing over to a stand-in agent, and an AI check judged through
// the real desktop agent. Agent ports other than the test's own are blocked for the page, so an
// agent of another program on this machine never answers; the fixed ports are held under the lock.
import { after, afterEach, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startRun } from "./harness.mjs";
import { buildPageScript } from "../lib/page-script.mjs";
import { startModelPeer } from "../../peers/model_peer.mjs";
import { installExtension } from "../../peers/extension.mjs";
import { agentPorts, freeAgentPorts, startAgentStandin } from "../../peers/agent-standin.mjs";
import { startHarness } from "../../web_agent/agent-harness.mjs";
import { machineLock } from "../../lib/machine-lock.mjs";

const unreachable =
  "Could not reach the local model from this page. Open Quelvar Desktop or install the Quelvar browser extension (then reload this page) so the app reaches the model through it, or allow this page in the model server (for Ollama, set OLLAMA_ORIGINS).";
const notLocal = "Local models must run on this computer (localhost or 127.0.0.1).";
const schemaLead = "Answer with one JSON object that follows this JSON schema, and nothing else:";
const tokenKey = "quelvar.web.desktopAgentToken";
const settingsKey = "quelvar.flows.aiModel.v1";

let run, script, model, tab;
before(async () => {
  run = await startRun({ atAppOrigin: true });
  script = await buildPageScript("src/requests/localModel/testing/page.ts", "quelvarModelsPage", { cloudApiUrl: run.standin.apiUrl });
  model = await startModelPeer({ models: ["b", "a"] });
});
after(async () => {
  await tab?.close();
  await model?.close();
  await run?.close();
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
  model.reset();
});

/** The page with the client; agent ports other than `agentPort` refuse the page. */
async function page({ storage = {}, extension, agentPort } = {}) {
  const blocked = agentPorts.filter((port) => port !== agentPort);
  const routes = [[new RegExp(`^http://127\\.0\\.0\\.1:(${blocked.join("|")})/`), (route) => route.abort()]];
  tab = await run.open(run.harnessUrl, { storage, routes });
  let calls;
  if (extension) {
    calls = await installExtension(tab.page.context(), extension);
    await tab.page.reload();
  }
  await tab.page.addScriptTag({ content: script });
  return { page: tab.page, calls };
}

const settings = (extra = {}) => ({ baseUrl: model.baseUrl, mode: "local", model: " tiny ", runtime: "ollama", ...extra });
const ask = { system: "S", prompt: "P", jsonSchema: '{"type":"object"}' };

describe("the local model from the page itself", () => {
  it("lists the models sorted through one GET of /models", async () => {
    model.cors = run.pageOrigin;
    const { page: p } = await page();
    assert.deepEqual(await p.evaluate((base) => window.quelvarModels.list(base), model.baseUrl), { ok: true, value: ["a", "b"] });
    assert.deepEqual(model.log.map((e) => `${e.method} ${e.path}`), ["GET /v1/models"]);
    assert.equal(model.log[0].headers.origin, run.pageOrigin);
  });

  it("a server that refuses json_object and json_schema is asked a third time without a format", async () => {
    model.cors = run.pageOrigin;
    model.refuse(["json_object", "json_schema"], { status: 400, body: { error: "json_schema not supported" } });
    model.reply('{"third":true}');
    const { page: p } = await page();
    const outcome = await p.evaluate(([s, a]) => window.quelvarModels.run(s, a), [settings(), ask]);
    assert.deepEqual(outcome, { ok: true, value: '{"third":true}' });
    const chats = model.chats();
    assert.deepEqual(chats.map((c) => c.json.response_format), [
      { type: "json_object" },
      { type: "json_schema", json_schema: { name: "answer", schema: { type: "object" } } },
      undefined,
    ]);
    for (const chat of chats) {
      assert.deepEqual(chat.json.messages, [
        { content: "S", role: "system" },
        { content: `P\n\n${schemaLead}\n{"type":"object"}`, role: "user" },
      ]);
      assert.equal(chat.json.model, "tiny");
      assert.equal(chat.json.stream, false);
      assert.equal(chat.json.temperature, 0.2);
    }

    model.reset();
    model.cors = run.pageOrigin;
    model.refuse(["json_object", "json_schema"]);
    model.reply("second");
    const second = await p.evaluate(([s, a]) => window.quelvarModels.run(s, a), [settings(), { ...ask, jsonSchema: "not json" }]);
    assert.deepEqual(second, { ok: true, value: "second" });
    assert.equal(model.chats().length, 2);
  });

  it("a 403 names OLLAMA_ORIGINS", async () => {
    model.cors = run.pageOrigin;
    model.reply({ status: 403, body: { error: { message: "origin not allowed" } } });
    const { page: p } = await page();
    const outcome = await p.evaluate(([s, a]) => window.quelvarModels.run(s, a), [settings(), ask]);
    assert.deepEqual(outcome, {
      ok: false,
      error: "The local model server refused the request (403): origin not allowed. For Ollama, use Quelvar Desktop or an up-to-date browser extension, or set OLLAMA_ORIGINS.",
    });
  });

  it("without CORS, no agent and no extension, the page says how to reach the model", async () => {
    model.cors = undefined;
    const { page: p } = await page();
    assert.deepEqual(await p.evaluate(([s, a]) => window.quelvarModels.run(s, a), [settings(), ask]), { ok: false, error: unreachable });
    assert.deepEqual(await p.evaluate((base) => window.quelvarModels.list(base), model.baseUrl), { ok: false, error: unreachable });
  });

  it("stores the settings and reads a bad record as the defaults", async () => {
    const { page: p } = await page({ storage: { [settingsKey]: "{bad" } });
    assert.deepEqual(await p.evaluate(() => window.quelvarModels.load()), { baseUrl: "http://127.0.0.1:11434/v1", mode: "cloud", model: "", runtime: "ollama" });
    const chosen = await p.evaluate(() => window.quelvarModels.withRuntime(window.quelvarModels.load(), "lmstudio"));
    assert.equal(chosen.baseUrl, "http://127.0.0.1:1234/v1");
    await p.evaluate((s) => window.quelvarModels.save(s), { ...chosen, model: "qwen" });
    assert.deepEqual(await p.evaluate(() => window.quelvarModels.load()), { ...chosen, model: "qwen" });
    assert.deepEqual(JSON.parse(await p.evaluate((key) => localStorage.getItem(key), settingsKey)), { ...chosen, model: "qwen" });
  });
});

describe("through the extension and the agents", () => {
  let releasePorts, free;
  before(async () => {
    releasePorts = await machineLock("web-agent-ports");
    free = await freeAgentPorts();
  });
  after(() => releasePorts?.());

  it("an address off this computer reaches nobody; the extension preferred but unavailable hands the chat to the agent", async (t) => {
    if (free.length === 0) return t.skip("every agent port is taken by another program");
    const agent = await startAgentStandin({ port: free[0] });
    try {
      agent.paired = true;
      agent.execute = async (request) => {
        // The stand-in agent sends for real, as the desktop agent does.
        const response = await fetch(request.url, {
          method: request.method,
          headers: request.headers.map((h) => [h.name, h.value]),
          body: request.bodyBase64 ? Buffer.from(request.bodyBase64, "base64") : undefined,
        });
        const body = Buffer.from(await response.arrayBuffer());
        return { status: 200, body: { bodyBase64: body.toString("base64"), durationMs: 1, headers: [], status: `${response.status}`, statusCode: response.status, truncated: false } };
      };
      const { page: p, calls } = await page({
        storage: { [tokenKey]: agent.token, "quelvar.web.sendVia": "extension" },
        extension: { unavailable: true },
        agentPort: free[0],
      });

      for (const base of ["http://printer.local:11434/v1", "http://127.example.net:11434/v1"]) {
        assert.deepEqual(await p.evaluate((b) => window.quelvarModels.list(b), base), { ok: true, value: [] });
        assert.deepEqual(await p.evaluate(([s, a]) => window.quelvarModels.run(s, a), [settings({ baseUrl: base }), ask]), { ok: false, error: notLocal });
      }
      assert.deepEqual(await p.evaluate(([s, a]) => window.quelvarModels.run(s, a), [settings({ model: "  " }), ask]), { ok: false, error: "Pick a local model first." });
      assert.deepEqual(calls, []);
      assert.deepEqual(agent.calls(), []);
      assert.deepEqual(model.log, []);

      model.reply('{"via":"agent"}');
      const outcome = await p.evaluate(([s, a]) => window.quelvarModels.run(s, a), [settings(), ask]);
      assert.deepEqual(outcome, { ok: true, value: '{"via":"agent"}' });
      const execute = calls.filter((c) => c.kind === "execute");
      assert.equal(execute.length, 1);
      assert.equal(execute[0].request.timeoutMs, 300000);
      assert.equal(execute[0].request.followRedirects, false);
      assert.deepEqual(execute[0].request.headers, [{ name: "Content-Type", value: "application/json" }]);
      const posted = agent.log.filter((e) => e.method === "POST").map((e) => ({ path: e.path, request: JSON.parse(e.body) }));
      assert.deepEqual(posted.map((e) => e.path), ["/v1/execute"]);
      const chatBody = JSON.parse(Buffer.from(posted[0].request.bodyBase64, "base64").toString("utf8"));
      assert.equal(chatBody.model, "tiny");
      assert.deepEqual(chatBody.response_format, { type: "json_object" });
      assert.equal(posted[0].request.url, `${model.baseUrl}/chat/completions`);
      assert.equal(model.chats().length, 1);
    } finally {
      await agent.close();
    }
  });

  it("paired with the real desktop agent, an AI check is judged through it and shows the model's reason", async (t) => {
    if (free.length === 0) return t.skip("every agent port is taken by another program");
    const dir = mkdtempSync(join(tmpdir(), "agent-model-"));
    const harness = await startHarness(dir, { ports: [free[0]] });
    try {
      model.cors = undefined;
      model.reply('{"pass": true, "reason": "The body names an id."}');
      const { page: p } = await page({ storage: { [settingsKey]: JSON.stringify(settings({ model: "tiny" })) }, agentPort: harness.port });
      const checked = p.evaluate(() => window.quelvarModels.aiCheck("has an id", '{"id":7}'));
      const early = checked.then((o) => {
        throw new Error(`the check ended before any pairing request: ${JSON.stringify(o)}`);
      });
      const event = JSON.parse(await Promise.race([harness.lines('{"event":"pairing_requested"'), early]));
      harness.send(`answer ${event.pairing.id} true`);
      const outcome = await checked;
      assert.equal(outcome.ok, true, outcome.error);
      assert.deepEqual(outcome.value.map((r) => [r.passed, r.actual]), [[true, "The body names an id."]]);
      const chats = model.chats();
      assert.equal(chats.length, 1);
      assert.equal(chats[0].headers["user-agent"], "Quelvar-Desktop/1.0.1");
      assert.equal(chats[0].headers.origin, undefined);
    } finally {
      await harness.stop();
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
