// @vitest-environment node
// The AI check against a fake model server: the request on the wire, reading answers in their
// many shapes, the checks that never reach the model, cutting long subjects and stopping a call.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startModelPeer, type ModelPeer } from "../../../../tests/peers/model_peer.mjs";
import { runAiCheck, type Assertion, type Judge, type ResponseFacts } from ".";

let peer: ModelPeer;
beforeAll(async () => {
  peer = await startModelPeer();
});
afterAll(() => peer.close());
beforeEach(() => peer.reset());

/** A judge that asks the peer as an OpenAI-compatible client does. */
function fetchJudge(): Judge {
  return async (ask, signal) => {
    const reply = await fetch(`${peer.baseUrl}/chat/completions`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({
        model: "tiny",
        messages: [
          { role: "system", content: ask.system },
          { role: "user", content: ask.prompt },
        ],
        response_format: { type: "json_schema", json_schema: { name: "answer", schema: JSON.parse(ask.jsonSchema) } },
      }),
      signal,
    });
    if (!reply.ok) throw `The local model answered ${reply.status}`;
    const answer = (await reply.json()) as { choices: Array<{ message: { content: string } }> };
    return answer.choices[0].message.content;
  };
}

function aiCheck(expected: string, path = ""): Assertion {
  return { id: "ai-1", enabled: true, source: "ai", operator: "satisfies", path, expected, label: "" };
}

function response(body: string, statusCode = 200): ResponseFacts {
  return { statusCode, headers: [], body, durationMs: 5, sizeBytes: body.length };
}

const vars: Record<string, string> = { thing: "an id" };
const resolve = (text: string) => text.replace(/\{\{(\w+)\}\}/g, (whole, name: string) => vars[name] ?? whole);
const target = () => ({ method: "GET", url: `http://127.0.0.1:${peer.port}/x` });

function judged(assertion: Assertion, facts: ResponseFacts, options: { judge?: Judge | null; signal?: AbortSignal } = {}) {
  return runAiCheck(assertion, facts, { resolve, judge: "judge" in options ? options.judge : fetchJudge(), signal: options.signal, ...target() });
}

const systemText =
  'You check API responses for an API testing tool. You get a criterion and a response. Decide strictly whether the response meets the criterion. Judge only what the response shows; do not guess. If the criterion cannot be checked from the response, fail it. Reply with JSON only: {"pass": true|false, "reason": "one short sentence"}.';

describe("the question on the wire", () => {
  it("sends the system text, the prompt lines and the verdict schema", async () => {
    peer.reply('{"pass": true, "reason": "It has one."}');
    const result = await judged(aiCheck(" has {{thing}} "), response('{"id":1}'));
    expect(result).toEqual({ assertionId: "ai-1", name: "AI check: has an id", expected: "has an id", passed: true, actual: "It has one.", detail: "" });
    expect(peer.chats()).toHaveLength(1);
    expect(peer.chats()[0].json).toEqual({
      model: "tiny",
      messages: [
        { role: "system", content: systemText },
        { role: "user", content: `Criterion: has an id\nRequest: GET http://127.0.0.1:${peer.port}/x\nStatus: 200\nResponse:\n"""\n{"id":1}\n"""` },
      ],
      response_format: {
        type: "json_schema",
        json_schema: {
          name: "answer",
          schema: {
            type: "object",
            properties: { pass: { type: "boolean" }, reason: { type: "string" } },
            required: ["pass", "reason"],
            additionalProperties: false,
          },
        },
      },
    });
  });

  it("cuts a long subject at 12000 characters and says how long it was", async () => {
    peer.reply('{"pass": true, "reason": "ok"}');
    await judged(aiCheck("has an id"), response("b".repeat(13_000), 201));
    const prompt = (peer.chats()[0].json as { messages: Array<{ content: string }> }).messages[1].content;
    expect(prompt).toBe(
      `Criterion: has an id\nRequest: GET http://127.0.0.1:${peer.port}/x\nStatus: 201\nResponse:\n"""\n${"b".repeat(12_000)}\n… [cut, 13000 characters in total]\n"""`,
    );
  });

  it.each<[string, string, string]>([
    ["a list at the path, as indented JSON", '{"items":[1,{"a":true}]}', '[\n  1,\n  {\n    "a": true\n  }\n]'],
    ["a text at the path, unchanged", '{"items":"one\\ntwo"}', "one\ntwo"],
  ])("judges only the path's value: %s", async (_, body, subject) => {
    peer.reply('{"pass": true, "reason": "ok"}');
    await judged(aiCheck("lists one", " $.items "), response(body));
    const prompt = (peer.chats()[0].json as { messages: Array<{ content: string }> }).messages[1].content;
    expect(prompt.slice(prompt.indexOf("\nStatus:"))).toBe(`\nStatus: 200\nResponse:\n"""\n${subject}\n"""`);
  });
});

describe("reading the answer", () => {
  it.each<[string, string, boolean, string]>([
    ["plain JSON", '{"pass": true, "reason": "Has an id."}', true, "Has an id."],
    ["a json code fence", '```json\n{"pass": false, "reason": "no"}\n```', false, "no"],
    ["a bare code fence", '```\n{"pass": true, "reason": "yes"}\n```', true, "yes"],
    ["a think block in capitals before a fence", '<THINK>x</THINK>\n```json\n{"pass": false, "reason": " No id field "}\n```', false, "No id field"],
    ["a think block over lines that holds braces", '<think>\nmaybe {"pass": false}\n</Think>\n{"pass": true, "reason": "ok"}', true, "ok"],
    ["the first {…} span in prose", 'Sure. {"pass": true, "reason": "a } in {text}"} Anything else?', true, "a } in {text}"],
    ["passed instead of pass", '{"passed": false, "reason": "nope"}', false, "nope"],
    ["passed when pass is no boolean", '{"pass": "yes", "passed": true}', true, "Meets the criterion."],
    ["an empty reason that fails", '{"pass": false, "reason": ""}', false, "Does not meet the criterion."],
    ["a reason that is no text", '{"pass": true, "reason": 5}', true, "Meets the criterion."],
  ])("%s", async (_, answer, passed, actual) => {
    peer.reply(answer);
    const result = await judged(aiCheck("has an id"), response('{"id":1}'));
    expect(result).toMatchObject({ passed, actual, detail: passed ? "" : actual });
  });

  it.each<[string, string, string]>([
    ["an empty answer", "", "(empty answer)"],
    ["only a think block", "<think>hmm</think>  ", "(empty answer)"],
    ["a verdict as text", '{"pass": "true"}', '{"pass": "true"}'],
    ["a long answer without JSON", "z".repeat(300), "z".repeat(200)],
  ])("%s has no verdict", async (_, answer, start) => {
    peer.reply(answer);
    const result = await judged(aiCheck("has an id"), response("{}"));
    expect(result).toMatchObject({ passed: false, actual: "", detail: `The model did not answer with a verdict: ${start}` });
  });
});

describe("checks that never reach the model", () => {
  it.each<[string, Assertion, string, Judge | null]>([
    ["a blank criterion", aiCheck("  "), "Describe what the response must satisfy.", fetchJudge()],
    ["a criterion that resolves blank", aiCheck("{{blank}}"), "Describe what the response must satisfy.", fetchJudge()],
    [
      "no judge",
      aiCheck("has an id"),
      "No local AI model is set up. In the app: Settings → Profile → Local AI (or Local in the Tests / Flows AI panel). In the CLI: --ai-url and --ai-model, or QUELVAR_AI_URL and QUELVAR_AI_MODEL.",
      null,
    ],
    ["a path on a body that is not JSON", aiCheck("has an id", "$.a"), "The response body is not JSON, so the JSON path cannot be read. Clear the path to judge the whole body.", fetchJudge()],
    ["a path that leads nowhere", aiCheck("has an id", "$.q"), "Nothing at $.q in the response.", fetchJudge()],
    ["an unreadable path", aiCheck("has an id", "a..b"), '"a..b" is not a JSON path this runner reads (use $.a.b[0] or a.b).', fetchJudge()],
  ])("%s", async (_, assertion, detail, judge) => {
    vars.blank = "   ";
    const body = assertion.path === "$.a" ? "<html>" : '{"id":1}';
    const result = await judged(assertion, response(body), { judge });
    expect(result).toMatchObject({ passed: false, actual: "", detail });
    expect(peer.chats()).toHaveLength(0);
  });
});

describe("a call that fails or is stopped", () => {
  it("names the judge's failure", async () => {
    peer.reply({ status: 500, body: { error: "down" } });
    const result = await judged(aiCheck("has an id"), response("{}"));
    expect(result).toMatchObject({ passed: false, detail: "AI check could not run: The local model answered 500" });
  });

  it("an aborted signal ends the call on the wire", async () => {
    peer.reply({ hold: true });
    const stop = new AbortController();
    const pending = judged(aiCheck("has an id"), response("{}"), { signal: stop.signal });
    while (peer.chats().length === 0) await new Promise((done) => setTimeout(done, 10));
    stop.abort();
    const result = await pending;
    expect(result.passed).toBe(false);
    expect(result.detail).toMatch(/^AI check could not run: .*abort/i);
    while (!peer.chats()[0].closedEarly) await new Promise((done) => setTimeout(done, 10));
  });
});
