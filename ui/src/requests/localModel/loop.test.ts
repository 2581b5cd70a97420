// The pieces features share around the local model: the server-prompt loop with the real client
// running each prompt on the fake model server, and the hybrid's fall back to the cloud.
import { describe, expect, it } from "vitest";
import { useModelPeer } from "./testing/modelPeer";
import { hybrid, modelPromptLoop, promptFields } from ".";

const peer = useModelPeer();

interface Answer {
  text: string;
  modelPromptSystem: string;
  modelPrompt: string;
  modelJsonSchema: string;
}

/** A server that asks the model `asks` times (each prompt numbered), then answers. */
function server(asks: number) {
  const outputs: string[] = [];
  const call = async (modelOutput: string): Promise<Answer> => {
    outputs.push(modelOutput);
    const n = outputs.length;
    return n <= asks
      ? { text: "", modelPromptSystem: `sys ${n}`, modelPrompt: `prompt ${n}`, modelJsonSchema: "{}" }
      : { text: `done after ${n}`, modelPromptSystem: "", modelPrompt: "  ", modelJsonSchema: "" };
  };
  return { call, outputs };
}

describe("modelPromptLoop", () => {
  const settings = () => ({ baseUrl: peer().baseUrl, model: "tiny" });

  it.each<[string, number, number, string[], string]>([
    ["a server that asks nothing is called once", 0, 2, [""], "done after 1"],
    ["each model answer goes back to the server", 2, 2, ["", "m1", "m2"], "done after 3"],
    ["the runs stop at the limit with the server's last answer", 5, 2, ["", "m1", "m2"], ""],
    ["no runs allowed: the prompt is left unanswered", 3, 0, [""], ""],
  ])("%s", async (_, asks, maxRuns, outputs, text) => {
    peer().reply("m1");
    peer().reply("m2");
    const s = server(asks);
    const answer = await modelPromptLoop({ call: s.call, promptOf: promptFields, maxRuns, settings: settings() });
    expect(s.outputs).toEqual(outputs);
    expect(answer.text).toBe(text);
    expect(peer().chats()).toHaveLength(outputs.length - 1);
    peer().chats().forEach((chat, i) => {
      expect((chat.json as { messages: Array<{ content: string }> }).messages[0].content).toBe(`sys ${i + 1}`);
    });
  });

  it("throws the model's and the server's failures unchanged", async () => {
    peer().reply({ status: 500, body: { error: "out of memory" } });
    const s = server(1);
    await expect(modelPromptLoop({ call: s.call, promptOf: promptFields, maxRuns: 1, settings: settings() })).rejects.toBe("The local model answered 500: out of memory");
    expect(s.outputs).toEqual([""]);
    const refused = new Error("permission denied");
    await expect(
      modelPromptLoop({
        call: () => Promise.reject(refused),
        promptOf: promptFields,
        maxRuns: 1,
        settings: settings(),
      }),
    ).rejects.toBe(refused);
  });
});

describe("hybrid", () => {
  const warn = (reason: string) => `Local model failed (${reason}); the cloud answered.`;

  it("keeps the local result when it works, and never asks the cloud", async () => {
    let cloudCalls = 0;
    const result = await hybrid(
      async () => ({ value: "local", warnings: ["a"] }),
      async () => ((cloudCalls += 1), { value: "cloud", warnings: [] }),
      warn,
    );
    expect(result).toEqual({ value: "local", warnings: ["a"] });
    expect(cloudCalls).toBe(0);
  });

  it.each<[string, unknown, string]>([
    ["a text failure", "Pick a local model first.", "Pick a local model first."],
    ["an Error", new Error("Could not connect."), "Could not connect."],
  ])("runs the cloud after %s and adds the warning", async (_, failure, reason) => {
    const result = await hybrid(
      () => Promise.reject(failure),
      async () => ({ value: "cloud", warnings: ["c"] }),
      warn,
    );
    expect(result).toEqual({ value: "cloud", warnings: ["c", warn(reason)] });
  });

  it("the cloud's own failure is the result", async () => {
    await expect(hybrid(() => Promise.reject("x"), () => Promise.reject(new Error("cloud down")), warn)).rejects.toThrow("cloud down");
  });
});
