// The local model client in a browser page, against the fake model server: the model list, the
// chat with its answer-format fallback, the failure texts, and the chain of roads (agent and
// extension stand-ins in front of the real server, the page's own fetch behind them).
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { startModelPeer, type ModelPeer } from "../../../../tests/peers/model_peer.mjs";
import { installFakeBridge } from "../../host/fake";
import { absentAgent, DesktopAgentError, useDesktopAgent, type DesktopAgent } from "../roads/desktop";
import { ExtensionError, resetExtensionStatus } from "../roads/extension";
import { installFakeExtension, type FakeExtension } from "../roads/fake-extension";
import { foundAgent } from "../roads/fake-agent";
import { webSendViaKey } from "../roads/prefs";
import type { SendInput } from "../roads/types";
import { browserChain, listModels, localModelTexts as texts, refusesFormat, runModel } from ".";

let peer: ModelPeer;
let extension: FakeExtension | undefined;
beforeAll(async () => {
  peer = await startModelPeer({ models: ["b", "a"] });
});
afterAll(() => peer.close());
beforeEach(() => {
  peer.reset();
  resetExtensionStatus();
});
afterEach(() => {
  extension?.remove();
  extension = undefined;
  useDesktopAgent(absentAgent);
  localStorage.clear();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

/** Sends as the real roads do, from Node, to the fake server behind them. */
async function sendForReal(input: SendInput) {
  const response = await fetch(input.url, {
    method: input.method,
    headers: input.headers.map((h) => [h.name, h.value] as [string, string]),
    body: input.body.length > 0 ? new TextDecoder().decode(input.body) : undefined,
  });
  return { statusCode: response.status, body: new Uint8Array(await response.arrayBuffer()) };
}

/** An agent stand-in that records its probes and inputs; `fail` makes execute throw instead. */
function recordingAgent(available: boolean, fail?: Error) {
  const seen = { probes: 0, inputs: [] as SendInput[] };
  const agent: DesktopAgent = {
    ...absentAgent,
    status: async () => {
      seen.probes += 1;
      return available ? foundAgent() : { available: false };
    },
    execute: async (input) => {
      seen.inputs.push(input);
      if (fail) throw fail;
      const sent = await sendForReal(input);
      return { ...sent, durationMs: 1, headers: [], status: "", truncated: false };
    },
  };
  useDesktopAgent(agent);
  return seen;
}

/** An extension stand-in: present or not; its execute answers `execute` (a chat reply by default). */
function fakeExtension(present: boolean, execute?: { ok: false; error: unknown }) {
  extension = installFakeExtension((call) => {
    if (call.kind === "hello") return present ? { ok: true, result: { version: 1, paired: true } } : { ok: false, error: { code: "unavailable" } };
    if (execute) return execute;
    const body = Buffer.from(JSON.stringify({ choices: [{ message: { content: "from the extension" } }] })).toString("base64");
    return { ok: true, result: { bodyBase64: body, statusCode: 200, status: "200 OK", headers: [] } };
  });
  return extension;
}

const executes = (ext: FakeExtension) => ext.calls.filter((c) => c.kind === "execute");
const choice = () => ({ baseUrl: peer.baseUrl, model: "  tiny  " });
const ask = { system: "S", prompt: "P", jsonSchema: '{"type":"object"}' };
const userText = 'P\n\nAnswer with one JSON object that follows this JSON schema, and nothing else:\n{"type":"object"}';

describe("listModels in a browser page", () => {
  it("gives the text ids sorted by code point, duplicates kept, from one GET of /models", async () => {
    fakeExtension(false);
    peer.modelList = { status: 200, body: { data: [{ id: "b" }, { id: 7 }, { id: "\u{1F600}" }, { id: "\uFF21" }, { id: "a" }, { id: "b" }, {}] } };
    expect(await listModels(`${peer.baseUrl}//`)).toEqual(["a", "b", "b", "\uFF21", "\u{1F600}"]);
    expect(peer.log.map((e) => `${e.method} ${e.path}`)).toEqual(["GET /v1/models"]);
    expect(peer.log[0].headers["content-type"]).toBeUndefined();
  });

  it.each<[string, { status: number; body: unknown }, string]>([
    ["data that is not a list", { status: 200, body: { data: {} } }, texts.noModelList],
    ["an answer that is not JSON", { status: 200, body: "<html>" }, texts.noModelList],
    ["a failing status with a text error", { status: 500, body: { error: "boom" } }, "The local model answered 500: boom"],
    ["a failing status with error.message", { status: 404, body: { error: { message: "no such route" } } }, "The local model answered 404: no such route"],
    ["a failing status without a message", { status: 502, body: "gateway" }, "The local model answered 502: request failed"],
    ["a 403", { status: 403, body: { error: { message: "origin not allowed" } } }, texts.refused("origin not allowed")],
  ])("%s fails with its text", async (_, answer, text) => {
    fakeExtension(false);
    peer.modelList = answer;
    await expect(listModels(peer.baseUrl)).rejects.toBe(text);
  });

  it("gives an empty list for an address off this computer without any call or probe", async () => {
    const agent = recordingAgent(true);
    const ext = fakeExtension(true);
    for (const base of ["http://printer.local:11434/v1", "http://127.example.net:11434/v1"]) {
      expect(await listModels(base)).toEqual([]);
      await expect(runModel({ baseUrl: base, model: "tiny" }, ask)).rejects.toBe(texts.notLocal);
    }
    await expect(runModel({ baseUrl: peer.baseUrl, model: " " }, ask)).rejects.toBe(texts.noModel);
    expect(agent.probes).toBe(0);
    expect(ext.calls).toEqual([]);
    expect(peer.log).toEqual([]);
  });
});

describe("runModel in a browser page", () => {
  it("falls back from json_object to json_schema to no format after refusals, with the body's keys in order", async () => {
    fakeExtension(false);
    peer.refuse(["json_object", "json_schema"]);
    peer.reply('{"ok":true}');
    expect(await runModel(choice(), ask)).toBe('{"ok":true}');
    const chats = peer.chats();
    expect(chats.map((c) => (c.json as { response_format?: unknown }).response_format)).toEqual([
      { type: "json_object" },
      { type: "json_schema", json_schema: { name: "answer", schema: { type: "object" } } },
      undefined,
    ]);
    expect(Object.keys(chats[0].json as object)).toEqual(["messages", "model", "response_format", "stream", "temperature"]);
    expect(Object.keys(chats[2].json as object)).toEqual(["messages", "model", "stream", "temperature"]);
    for (const c of chats) {
      expect(c.headers["content-type"]).toBe("application/json");
      expect(c.json).toMatchObject({
        messages: [
          { content: "S", role: "system" },
          { content: userText, role: "user" },
        ],
        model: "tiny",
        stream: false,
        temperature: 0.2,
      });
      expect(Object.keys((c.json as { messages: object[] }).messages[0])).toEqual(["content", "role"]);
    }
  });

  it("skips json_schema for a schema that is not JSON, and still sends a blank system message", async () => {
    fakeExtension(false);
    peer.refuse(["json_object"]);
    peer.reply("answer");
    expect(await runModel(choice(), { system: "", prompt: "P", jsonSchema: "not json" })).toBe("answer");
    const chats = peer.chats();
    expect(chats.map((c) => (c.json as { response_format?: { type: string } }).response_format?.type)).toEqual(["json_object", undefined]);
    expect((chats[1].json as { messages: unknown[] }).messages[0]).toEqual({ content: "", role: "system" });
  });

  it.each<[string, { status: number; body: unknown }, string, number]>([
    ["a 422 naming response_format in capitals is a refusal", { status: 422, body: { detail: "RESPONSE_FORMAT unknown" } }, "next", 2],
    ["a 400 naming json_object is a refusal", { status: 400, body: { error: { message: "Json_Object is off" } } }, "next", 2],
    ["a 401 naming json_schema is not", { status: 401, body: { error: "json_schema needs a key" } }, "The local model answered 401: json_schema needs a key", 1],
    ["a 400 that is not JSON is not", { status: 400, body: "bad json_schema" }, "The local model answered 400: request failed", 1],
    ["a 400 about something else is not", { status: 400, body: { error: "model not found" } }, "The local model answered 400: model not found", 1],
  ])("%s", async (_, first, outcome, posts) => {
    fakeExtension(false);
    peer.reply(first);
    peer.reply("next");
    if (outcome === "next") expect(await runModel(choice(), ask)).toBe("next");
    else await expect(runModel(choice(), ask)).rejects.toBe(outcome);
    expect(peer.chats()).toHaveLength(posts);
  });

  it.each<[string, unknown, string | null]>([
    ["an empty content", { choices: [{ message: { content: "" } }] }, ""],
    ["an empty choices list", { choices: [] }, null],
    ["a content that is not text", { choices: [{ message: { content: { pass: true } } }] }, null],
    ["no message", { choices: [{ text: "x" }] }, null],
    ["an answer that is not JSON", "hello", null],
  ])("%s", async (_, body, content) => {
    fakeExtension(false);
    peer.reply({ status: 200, body });
    if (content === null) await expect(runModel(choice(), ask)).rejects.toBe(texts.noMessage);
    else expect(await runModel(choice(), ask)).toBe(content);
  });

  it("a refusal of every format ends with the third answer's failure", async () => {
    fakeExtension(false);
    peer.refuse(["json_object", "json_schema"]);
    peer.reply({ status: 400, body: { error: "response_format missing" } });
    await expect(runModel(choice(), ask)).rejects.toBe("The local model answered 400: response_format missing");
    expect(peer.chats()).toHaveLength(3);
  });

  it("a failed send never tries the next format", async () => {
    fakeExtension(false);
    const gone = await startModelPeer();
    const baseUrl = gone.baseUrl;
    await gone.close();
    const agent = recordingAgent(true, new DesktopAgentError("request_failed", "Could not connect to 127.0.0.1."));
    await expect(runModel({ baseUrl, model: "tiny" }, ask)).rejects.toThrow("Could not connect to 127.0.0.1.");
    expect(agent.inputs).toHaveLength(1);
  });
});

describe("the browser chain", () => {
  const call = (limitMs = 300_000) => ({ method: "POST" as const, url: `${peer.baseUrl}/chat/completions`, jsonBody: { a: "é" }, limitMs });

  it.each<[string | null, string[]]>([
    [null, ["agent"]],
    ["desktop", ["agent"]],
    ["server", ["agent"]],
    ["extension", ["extension"]],
  ])("preference %s: the first available road gets the call", async (preference, used) => {
    if (preference) localStorage.setItem(webSendViaKey, preference);
    const agent = recordingAgent(true);
    const ext = fakeExtension(true);
    peer.reply("from the model");
    const answer = await browserChain(call());
    const via = [...(agent.inputs.length > 0 ? ["agent"] : []), ...(executes(ext).length > 0 ? ["extension"] : [])];
    expect(via).toEqual(used);
    expect(answer.status).toBe(200);
    expect(peer.chats()).toHaveLength(used[0] === "agent" ? 1 : 0);
  });

  it("hands each road a send input with the UTF-8 body, no redirects, certificate checks on and the limit", async () => {
    const agent = recordingAgent(true);
    peer.reply("x");
    await browserChain(call());
    await browserChain({ method: "GET", url: `${peer.baseUrl}/models`, limitMs: 15_000 });
    expect(agent.inputs.map((i) => ({ ...i, body: new TextDecoder().decode(i.body) }))).toEqual([
      { method: "POST", url: `${peer.baseUrl}/chat/completions`, headers: [{ name: "Content-Type", value: "application/json" }], body: '{"a":"é"}', timeoutMs: 300_000, disableRedirects: true, skipTlsVerification: false },
      { method: "GET", url: `${peer.baseUrl}/models`, headers: [], body: "", timeoutMs: 15_000, disableRedirects: true, skipTlsVerification: false },
    ]);
    expect(Array.from(agent.inputs[0].body).slice(-4)).toEqual([0xc3, 0xa9, 0x22, 0x7d]);
  });

  it("moves on after 'unavailable' and stops at any other failure", async () => {
    localStorage.setItem(webSendViaKey, "extension");
    const ext = fakeExtension(true, { ok: false, error: { code: "unavailable", message: "gone" } });
    const agent = recordingAgent(true);
    peer.reply("through the agent");
    const answer = await browserChain(call());
    expect(executes(ext)).toHaveLength(1);
    expect(agent.inputs).toHaveLength(1);
    expect(answer.json).toMatchObject({ choices: [{ message: { content: "through the agent" } }] });

    ext.remove();
    const failing = fakeExtension(true, { ok: false, error: { code: "request_failed", message: "The extension could not connect." } });
    resetExtensionStatus();
    await expect(browserChain(call())).rejects.toEqual(new ExtensionError("request_failed", "The extension could not connect."));
    expect(executes(failing)).toHaveLength(1);
    expect(agent.inputs).toHaveLength(1);
  });

  it("an agent that turns out unavailable hands over to the extension, then the page fetches itself", async () => {
    const agent = recordingAgent(true, new DesktopAgentError("unavailable", "Quelvar Desktop stopped."));
    const ext = fakeExtension(true, { ok: false, error: { code: "unavailable", message: "no" } });
    peer.reply("from the page");
    const answer = await browserChain(call());
    expect([agent.inputs.length, executes(ext).length]).toEqual([1, 1]);
    expect(answer.json).toMatchObject({ choices: [{ message: { content: "from the page" } }] });
    expect(peer.chats()[0].body).toBe('{"a":"é"}');
    expect(peer.chats()[0].headers["content-type"]).toBe("application/json");
  });

  it("with neither road the page's own fetch is used, its failure told in the page's words", async () => {
    fakeExtension(false);
    const gone = await startModelPeer();
    const url = `${gone.baseUrl}/models`;
    await gone.close();
    await expect(browserChain({ method: "GET", url, limitMs: 15_000 })).rejects.toBe(texts.unreachable);
  });

  it("the page's own fetch gives up at the limit with the host's text", async () => {
    fakeExtension(false);
    await browserChain({ method: "GET", url: `${peer.baseUrl}/models`, limitMs: 10 }); // the extension's miss is cached
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const seen: RequestInit[] = [];
    vi.stubGlobal("fetch", (_url: string, init: RequestInit) => {
      seen.push(init);
      return new Promise((_resolve, reject) => init.signal!.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError"))));
    });
    let settled: unknown = "pending";
    const pending = browserChain({ method: "GET", url: `${peer.baseUrl}/models`, limitMs: 15_000 }).catch((error: unknown) => (settled = error));
    await vi.advanceTimersByTimeAsync(14_999);
    expect(settled).toBe("pending");
    await vi.advanceTimersByTimeAsync(1);
    await pending;
    expect(settled).toBe(texts.tooSlow);
    expect(seen[0].headers).toBeUndefined();
  });
});

describe("the desktop road", () => {
  it("never probes the agent or the extension", async () => {
    const bridge = installFakeBridge();
    try {
      bridge.answer("local_model_list", () => ["a"]);
      bridge.answer("local_model_chat", () => ({ text: "{}", model: "tiny" }));
      const agent = recordingAgent(true);
      const ext = fakeExtension(true);
      expect(await listModels(peer.baseUrl)).toEqual(["a"]);
      expect(await runModel(choice(), ask)).toBe("{}");
      expect(bridge.calls.map((c) => c.cmd)).toEqual(["local_model_list", "local_model_chat"]);
      expect(bridge.calls[0].args).toEqual({ baseUrl: peer.baseUrl });
      expect(agent.probes).toBe(0);
      expect(ext.calls).toEqual([]);
      expect(peer.log).toEqual([]);
    } finally {
      bridge.uninstall();
    }
  });

  it("passes the host's list failure unchanged", async () => {
    const bridge = installFakeBridge();
    try {
      bridge.answer("local_model_list", () => {
        throw "The local model server answered 404 Not Found.";
      });
      await expect(listModels(peer.baseUrl)).rejects.toBe("The local model server answered 404 Not Found.");
    } finally {
      bridge.uninstall();
    }
  });
});

describe("refusesFormat", () => {
  it.each<[number, string, boolean]>([
    [400, '{"error":"json_schema not supported"}', true],
    [422, '{"error":{"message":"Unknown RESPONSE_FORMAT"}}', true],
    [400, '{"error":"JSON_OBJECT"}', true],
    [401, '{"error":"json_schema"}', false],
    [500, '{"error":"response_format"}', false],
    [400, "response_format is not JSON", false],
    [400, '{"error":"bad request"}', false],
  ])("status %i with %s: %s", (status, text, refused) => {
    let json: unknown;
    try {
      json = JSON.parse(text);
    } catch {
      json = undefined;
    }
    expect(refusesFormat({ status, json, text })).toBe(refused);
  });
});
