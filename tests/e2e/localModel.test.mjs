// The local model client in the real window: the model list and a chat go through the host's
// local_model_list and local_model_chat to the fake model server, never through the page.
import assert from "node:assert/strict";
import { after, before, beforeEach, test } from "node:test";
import { Harness } from "./lib/harness.mjs";
import { buildPageScript } from "./lib/page-script.mjs";
import { startModelPeer } from "../peers/model_peer.mjs";

let H;
let model;

before(async () => {
  model = await startModelPeer({ models: ["b", "a"] });
  const script = await buildPageScript("src/requests/localModel/testing/page.ts", "quelvarModelsPage");
  H = await Harness.start();
  assert.equal(await H.run(`${script}\nreturn typeof window.quelvarModels;`), "object");
});

after(async () => {
  await H?.stop();
  await model?.close();
});

beforeEach(() => model.reset());

test("the model list comes through the host, sorted, from one GET without an Origin", async () => {
  const outcome = await H.run("return window.quelvarModels.list(args[0]);", model.baseUrl);
  assert.deepEqual(outcome, { ok: true, value: ["a", "b"] });
  assert.deepEqual(model.log.map((e) => `${e.method} ${e.path}`), ["GET /v1/models"]);
  assert.equal(model.log[0].headers.origin, undefined);
});

test("a chat through the host: the schema after the prompt, the json_object format", async () => {
  model.reply('{"answer":1}');
  const outcome = await H.run(
    "return window.quelvarModels.run(args[0], args[1]);",
    { baseUrl: model.baseUrl, mode: "local", model: "tiny", runtime: "ollama" },
    { system: "S", prompt: "P", jsonSchema: '{"type":"object"}' },
  );
  assert.deepEqual(outcome, { ok: true, value: '{"answer":1}' });
  const chats = model.chats();
  assert.equal(chats.length, 1);
  assert.deepEqual(chats[0].json.messages.at(-1), {
    role: "user",
    content: 'P\n\nAnswer with one JSON object that follows this JSON schema, and nothing else:\n{"type":"object"}',
  });
  assert.deepEqual(chats[0].json.response_format, { type: "json_object" });
  assert.equal(chats[0].headers.origin, undefined);
});

test("an address off this computer is refused before the host is asked", async () => {
  const outcome = await H.run(
    "return Promise.all([window.quelvarModels.list(args[0]), window.quelvarModels.run({ ...args[1], baseUrl: args[0] }, args[2])]);",
    "http://127.example.net:11434/v1",
    { baseUrl: model.baseUrl, mode: "local", model: "tiny", runtime: "ollama" },
    { system: "S", prompt: "P", jsonSchema: "{}" },
  );
  assert.deepEqual(outcome, [
    { ok: true, value: [] },
    { ok: false, error: "Local models must run on this computer (localhost or 127.0.0.1)." },
  ]);
  assert.deepEqual(model.log, []);
});
