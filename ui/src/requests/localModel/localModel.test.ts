// The local model client: the stored choice (read, saved, the runtime table), the address test,
// endpoint addresses, and a run through the host's local_model_chat (refusals before any call,
// the request record, a stop).
import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge, type FakeBridge } from "../../host/fake";
import { localModelJudge } from "../../run/assertions/judge";
import {
  endpointUrl,
  isLocalAddress,
  loadModelSettings,
  modelSettingsKey,
  readModelSettings,
  RUNTIMES,
  runModel,
  saveModelSettings,
  withRuntime,
  type ModelSettings,
} from ".";

let bridge: FakeBridge | undefined;
afterEach(() => {
  bridge?.uninstall();
  bridge = undefined;
  localStorage.clear();
});

const defaults: ModelSettings = { baseUrl: "http://127.0.0.1:11434/v1", mode: "cloud", model: "", runtime: "ollama" };

describe("model settings", () => {
  it.each<[string, string | null, Partial<ModelSettings>]>([
    ["nothing stored", null, {}],
    ["unreadable JSON", "{nope", {}],
    ["an unclosed object", "{bad", {}],
    ["a list", "[1]", {}],
    ["an empty list", "[]", {}],
    ["null", "null", {}],
    ["every field kept", '{"baseUrl":"http://localhost:1234/v1","mode":"hybrid","model":"qwen","runtime":"lmstudio"}', { baseUrl: "http://localhost:1234/v1", mode: "hybrid", model: "qwen", runtime: "lmstudio" }],
    ["local mode and the custom runtime", '{"mode":"local","runtime":"custom"}', { mode: "local", runtime: "custom" }],
    ["an empty address", '{"baseUrl":""}', {}],
    ["values of other kinds", '{"baseUrl":5,"mode":"LOCAL","model":7,"runtime":"ollama2"}', {}],
  ])("%s", (_, text, read) => {
    expect(readModelSettings(text)).toEqual({ ...defaults, ...read });
  });

  it("saves what loads back, only the four fields", () => {
    const chosen: ModelSettings = { baseUrl: "http://localhost:1234/v1", mode: "local", model: "qwen2.5:7b", runtime: "lmstudio" };
    saveModelSettings({ ...chosen, extra: 1 } as ModelSettings);
    expect(JSON.parse(localStorage.getItem(modelSettingsKey)!)).toEqual(chosen);
    expect(loadModelSettings()).toEqual(chosen);
  });

  it("ignores a save the storage refuses", () => {
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {
      throw new DOMException("full", "QuotaExceededError");
    };
    try {
      expect(() => saveModelSettings({ ...defaults, model: "x" })).not.toThrow();
    } finally {
      Storage.prototype.setItem = setItem;
    }
    expect(loadModelSettings()).toEqual(defaults);
  });

  it("offers the runtimes in order and sets a runtime's default address", () => {
    expect(RUNTIMES.map((r) => [r.id, r.label, r.defaultBaseUrl])).toEqual([
      ["ollama", "Ollama", "http://127.0.0.1:11434/v1"],
      ["lmstudio", "LM Studio", "http://127.0.0.1:1234/v1"],
      ["custom", "Other (OpenAI-compatible)", "http://127.0.0.1:8080/v1"],
    ]);
    const mine: ModelSettings = { baseUrl: "http://localhost:9999/v1", mode: "hybrid", model: "m", runtime: "custom" };
    expect(withRuntime(mine, "lmstudio")).toEqual({ ...mine, runtime: "lmstudio", baseUrl: "http://127.0.0.1:1234/v1" });
    expect(withRuntime(mine, "ollama")).toEqual({ ...mine, runtime: "ollama", baseUrl: "http://127.0.0.1:11434/v1" });
    expect(withRuntime(mine, "custom")).toEqual({ ...mine, baseUrl: "http://127.0.0.1:8080/v1" });
    expect(mine.baseUrl).toBe("http://localhost:9999/v1");
  });

  it("loads from the page's storage", () => {
    expect(loadModelSettings()).toEqual(defaults);
    localStorage.setItem(modelSettingsKey, '{"model":"tiny","mode":"local"}');
    expect(loadModelSettings()).toEqual({ ...defaults, model: "tiny", mode: "local" });
  });
});

describe("isLocalAddress", () => {
  it.each<[string, boolean]>([
    ["http://127.0.0.1:11434/v1", true],
    [" https://localhost:1234/v1 ", true],
    ["http://LOCALHOST/v1", true],
    ["http://127.1.2.3/", true],
    ["http://127.1/", true],
    ["http://[::1]:8080/v1", true],
    ["http://[0:0:0:0:0:0:0:1]/", true],
    ["http://192.168.1.5:11434/v1", false],
    ["http://127.evil.example/v1", false],
    ["http://127.example.net:11434/v1", false],
    ["http://printer.local:11434/v1", false],
    ["http://LOCALHOST:11434/v1", true],
    ["http://[::1]/v1", true],
    ["http://127.1:11434/v1", true],
    ["ftp://localhost/v1", false],
    ["http://128.0.0.1/", false],
    ["http://localhost.evil.example/", false],
    ["http://[::2]/", false],
    ["ftp://127.0.0.1/", false],
    ["file:///etc/passwd", false],
    ["127.0.0.1:11434", false],
    ["", false],
  ])("%j is %s", (address, local) => {
    expect(isLocalAddress(address)).toBe(local);
  });
});

describe("endpointUrl", () => {
  it.each<[string, string, string]>([
    ["http://127.0.0.1:11434/v1", "models", "http://127.0.0.1:11434/v1/models"],
    ["  http://127.0.0.1:11434/v1///  ", "chat/completions", "http://127.0.0.1:11434/v1/chat/completions"],
    ["http://localhost:1234", "models", "http://localhost:1234/models"],
    ["http://localhost:1234/v1/ ", "models", "http://localhost:1234/v1/models"],
  ])("%j + %s", (base, name, url) => {
    expect(endpointUrl(base, name)).toBe(url);
  });
});

const ask = { system: "Be strict.", prompt: "Criterion: x", jsonSchema: '{"type":"object"}' };

describe("runModel in the desktop program", () => {
  it("invokes local_model_chat with the schema after the prompt and gives the answer's text", async () => {
    bridge = installFakeBridge();
    bridge.answer("local_model_chat", () => ({ text: '{"pass":true}', model: "tiny" }));
    const text = await runModel({ baseUrl: "http://127.0.0.1:9/v1", model: "tiny" }, ask);
    expect(text).toBe('{"pass":true}');
    expect(bridge.calls).toEqual([
      {
        cmd: "local_model_chat",
        args: {
          request: {
            baseUrl: "http://127.0.0.1:9/v1",
            json: true,
            jsonSchema: '{"type":"object"}',
            model: "tiny",
            prompt: 'Criterion: x\n\nAnswer with one JSON object that follows this JSON schema, and nothing else:\n{"type":"object"}',
            system: "Be strict.",
          },
        },
      },
    ]);
  });

  it.each<[string, string, string]>([
    ["an address off this computer", "http://192.168.1.5:11434/v1", "Local models must run on this computer (localhost or 127.0.0.1)."],
    ["a blank model", "http://127.0.0.1:9/v1", "Pick a local model first."],
  ])("refuses %s before any call", async (_, baseUrl, text) => {
    bridge = installFakeBridge();
    await expect(runModel({ baseUrl, model: baseUrl.includes("192") ? "tiny" : "  " }, ask)).rejects.toBe(text);
    expect(bridge.calls).toEqual([]);
  });

  it("rejects with the host's text, and stops waiting when the signal aborts", async () => {
    bridge = installFakeBridge();
    bridge.answer("local_model_chat", () => {
      throw "Could not reach the local model server at http://127.0.0.1:9/v1.";
    });
    const choice = { baseUrl: "http://127.0.0.1:9/v1", model: "tiny" };
    await expect(runModel(choice, ask)).rejects.toBe("Could not reach the local model server at http://127.0.0.1:9/v1.");
    bridge.answer("local_model_chat", () => new Promise(() => {}));
    const stop = new AbortController();
    const pending = runModel(choice, ask, stop.signal);
    stop.abort(new Error("stopped by the user"));
    await expect(pending).rejects.toThrow("stopped by the user");
  });
});

describe("localModelJudge", () => {
  it.each([
    ["", "tiny"],
    ["http://127.0.0.1:9/v1", " "],
  ])("is none for address %j and model %j", (baseUrl, model) => {
    expect(localModelJudge({ baseUrl, model })).toBeNull();
  });

  it("judges through runModel", async () => {
    bridge = installFakeBridge();
    bridge.answer("local_model_chat", (args) => ({ text: (args.request as { system: string }).system, model: "tiny" }));
    const judge = localModelJudge({ baseUrl: "http://127.0.0.1:9/v1", model: "tiny" });
    await expect(judge!(ask)).resolves.toBe("Be strict.");
  });
});
