// Checks on Send in the real window: a URL with templates sent through the host, then a status
// check and an AI check judged by a fake local model server through the real local_model_chat.
import assert from "node:assert/strict";
import { after, before, beforeEach, test } from "node:test";
import { Harness } from "./lib/harness.mjs";
import { buildPageScript } from "./lib/page-script.mjs";
import { startModelPeer } from "../peers/model_peer.mjs";
import { startRequestPeer } from "../peers/request_peer.mjs";

let H;
let model;
let peer;

before(async () => {
  model = await startModelPeer();
  peer = await startRequestPeer();
  const script = await buildPageScript("src/run/testing/page.ts", "quelvarChecksPage");
  H = await Harness.start();
  assert.equal(await H.run(`${script}\nreturn typeof window.quelvarChecks;`), "object");
});

after(async () => {
  await H?.stop();
  await model?.close();
  await peer?.close();
});

beforeEach(() => model.reset());

const systemText =
  'You check API responses for an API testing tool. You get a criterion and a response. Decide strictly whether the response meets the criterion. Judge only what the response shows; do not guess. If the criterion cannot be checked from the response, fail it. Reply with JSON only: {"pass": true|false, "reason": "one short sentence"}.';
const schemaText = '{"type":"object","properties":{"pass":{"type":"boolean"},"reason":{"type":"string"}},"required":["pass","reason"],"additionalProperties":false}';
const checks = [
  { source: "status", operator: "equals", expected: "200" },
  { source: "ai", operator: "satisfies", expected: "has an {{field}}" },
];

function sendAndCheck(judge) {
  return H.run(
    "return window.quelvarChecks.sendAndCheck(args[0], args[1], args[2], args[3]);",
    "{{baseUrl}}/users/{{$randomInt}}",
    { baseUrl: peer.url, field: "id" },
    checks,
    judge,
  );
}

test("the AI check asks the local model through the host and shows its reason", async () => {
  model.reply('```json\n{"pass": true, "reason": "The path ends in a user id."}\n```');
  const outcome = await sendAndCheck({ baseUrl: model.baseUrl, model: "tiny" });
  assert.equal(outcome.ok, true, outcome.error);
  const match = /^http:\/\/127\.0\.0\.1:\d+\/users\/(\d+)$/.exec(outcome.url);
  assert.ok(match && Number(match[1]) <= 1000, outcome.url);
  assert.deepEqual(peer.log.at(-1).path, `/users/${match[1]}`);
  const [status, ai] = outcome.results;
  assert.deepEqual(status, { assertionId: "assertion-1", name: "Status code equals 200", expected: "200", passed: true, actual: "200", detail: "" });
  assert.deepEqual(ai, {
    assertionId: "assertion-2",
    name: "AI check: has an id",
    expected: "has an id",
    passed: true,
    actual: "The path ends in a user id.",
    detail: "",
  });

  const chats = model.chats();
  assert.equal(chats.length, 1);
  assert.equal(chats[0].json.model, "tiny");
  const messages = chats[0].json.messages;
  assert.deepEqual(messages.map((m) => m.role), ["system", "user"]);
  assert.equal(messages[0].content, systemText);
  const user = messages[1].content;
  assert.ok(user.startsWith(`Criterion: has an id\nRequest: GET ${outcome.url}\nStatus: 200\nResponse:\n"""\n{`), user);
  assert.ok(user.endsWith(`"""\n\nAnswer with one JSON object that follows this JSON schema, and nothing else:\n${schemaText}`), user);
  // The response the model judges is the one the peer sent back.
  assert.ok(user.includes(`"path":"/users/${match[1]}"`), user);
});

test("a failing verdict without a reason says it does not meet the criterion", async () => {
  model.reply('{"pass":false,"reason":""}');
  const outcome = await sendAndCheck({ baseUrl: model.baseUrl, model: "tiny" });
  assert.equal(outcome.ok, true, outcome.error);
  assert.equal(outcome.results[0].passed, true);
  assert.deepEqual(outcome.results[1], {
    assertionId: "assertion-2",
    name: "AI check: has an id",
    expected: "has an id",
    passed: false,
    actual: "Does not meet the criterion.",
    detail: "Does not meet the criterion.",
  });
  assert.equal(model.chats().length, 1);
});

test("a model server that is not running fails the AI check with the host's text", async () => {
  const gone = await startModelPeer();
  const baseUrl = gone.baseUrl;
  await gone.close();
  const outcome = await sendAndCheck({ baseUrl, model: "tiny" });
  assert.equal(outcome.ok, true, outcome.error);
  const ai = outcome.results[1];
  assert.equal(ai.passed, false);
  assert.equal(ai.detail, "AI check could not run: Could not reach the local model. Is Ollama or LM Studio running?");
  assert.equal(ai.actual, "");
});
