// The run step against real peers: gRPC through the road chooser and the desktop's own command
// table (build/quelvar-invoke) to the Node gRPC server, MCP calls through the session sender to
// the MCP peer in both of its answer framings, and whole runs whose retries wait on real timers.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { mcpSessionId, startMcpPeer, type McpPeer } from "../../../../tests/peers/mcp_peer.mjs";
import { installFakeBridge, type FakeBridge } from "../../host/fake";
import { executeGrpc } from "../../requests/roads/grpc";
import { invokeCommand } from "../../test/invoke";
import { nodeSender, startScriptedPeer, type ScriptedPeer } from "../../test/peers";
import { createScriptSandbox, type ScriptSandbox } from "../scripts";
import { inProcessConnection } from "../scripts/testing/inProcess";
import { runCollection } from "../runner/runCollection";
import { postResponse, recordedStep, storedCollection, storedRequest, type RequestSpec } from "./testing";
import type { StepInput } from "./types";

let sandbox: ScriptSandbox;
beforeAll(async () => {
  sandbox = createScriptSandbox({ connection: await inProcessConnection() });
});
afterAll(() => sandbox.dispose());

async function step(spec: RequestSpec, extra: Partial<StepInput> = {}) {
  return recordedStep(spec, extra, { send: nodeSender, sandbox, judge: null, grpc: executeGrpc });
}

describe("gRPC to the Node gRPC server through the desktop's command table", () => {
  let grpc: ScriptedPeer<never>;
  let bridge: FakeBridge;
  beforeAll(async () => {
    grpc = await startScriptedPeer<never>("grpc_node_peer.mjs");
    bridge = installFakeBridge();
    bridge.answer("execute_grpc", (args) => invokeCommand("execute_grpc", args));
  });
  afterAll(async () => {
    bridge.uninstall();
    await grpc.stop();
  });

  it("a unary call found by reflection passes, its answer and the metadata the script set reach the result", async () => {
    const { result } = await step({
      protocol: "gRPC",
      url: `grpc://127.0.0.1:${grpc.port}/lab.v1.Lab/Measure`,
      body: '{"name":"{{name}}","counts":{"seen":"41"}}',
      settings: { grpc: { scripts: { beforeInvoke: 'pm.request.headers.add({ key: "x-run", value: "runner" });', onMessage: "", afterResponse: "" } } },
    }, { environment: { name: "Dev", variables: [{ key: "name", value: "probe", isSecret: false }] } });
    expect(bridge.calls.map((c) => c.cmd)).toEqual(["execute_grpc"]);
    expect(result).toMatchObject({ status: "passed", method: "gRPC", statusCode: 0, url: `grpc://127.0.0.1:${grpc.port}/lab.v1.Lab/Measure` });
    expect(JSON.parse(result.response!.body)).toMatchObject({ name: "probe", counts: { seen: "41" } });
    expect(result.requestHeaders).toContainEqual({ name: "x-run", value: "runner" });
  });

  it("a method the server does not have fails with the server's status", async () => {
    const { result } = await step({ protocol: "gRPC", url: `grpc://127.0.0.1:${grpc.port}/lab.v1.Lab/Missing`, body: "{}" });
    expect(result).toMatchObject({ status: "error", error: { code: "request_failed", message: "gRPC method Missing not found on lab.v1.Lab" } });
  });
});

describe.each(["json", "sse"] as const)("MCP to the MCP peer answering as %s", (mode) => {
  let mcp: McpPeer;
  beforeAll(async () => {
    mcp = await startMcpPeer({ mode });
  });
  afterEach(() => void mcp.log.splice(0));
  afterAll(() => mcp.close());

  it("tools/call opens the session, calls the tool with the resolved arguments and its tests read the answer", async () => {
    const { result } = await step(
      {
        protocol: "MCP",
        url: "{{mcpUrl}}",
        body: '{"text":"{{word}}"}',
        settings: { mcp: { operation: "tools/call", target: "echo", protocolVersion: "2025-06-18" } },
        http: { scripts: postResponse('pm.test("echoed", () => pm.expect(JSON.parse(pm.response.json().content[0].text).text).to.equal("hello"));') },
      },
      { environment: { name: "Dev", variables: [{ key: "mcpUrl", value: mcp.url, isSecret: false }, { key: "word", value: "hello", isSecret: false }] } },
    );
    expect(result.status, JSON.stringify(result)).toBe("passed");
    expect(result.tests).toEqual([expect.objectContaining({ name: "echoed", passed: true })]);
    const methods = mcp.log.filter((e) => e.method === "POST").map((e) => [e.message?.method, e.headers["mcp-session-id"] ?? null]);
    expect(methods[0]).toEqual(["initialize", null]);
    const call = mcp.log.find((e) => e.message?.method === "tools/call");
    expect(call?.headers["mcp-session-id"]).toBe(mcpSessionId);
    expect(call?.message?.params).toEqual({ name: "echo", arguments: { text: "hello" } });
  });

  it("a JSON-RPC error answer fails the request with its code, though the HTTP status is 200", async () => {
    const { result } = await step(
      { protocol: "MCP", url: mcp.url, settings: { mcp: { operation: "prompts/get", target: "nothing", protocolVersion: "2025-06-18" } } },
    );
    expect(result).toMatchObject({ status: "failed", statusCode: 200, statusText: "JSON-RPC -32601" });
    expect(JSON.parse(result.response!.body)).toEqual({ error: { code: -32601, message: "Method not found: prompts/get" } });
  });
});

describe("a whole run's retries on real timers against the request peer", () => {
  let peer: ScriptedPeer<{ url: string }>;
  beforeAll(async () => {
    peer = await startScriptedPeer<{ url: string }>("request_peer.mjs");
  });
  afterAll(() => peer.stop());
  const asked = async (url: string) => (await peer.log()).filter((e) => e.url === url).length;

  function run(url: string, retryDelayMs: number, signal?: AbortSignal) {
    return runCollection({
      collection: storedCollection(),
      folders: [],
      requests: [{ ...storedRequest({ name: "Flaky", url }), sortOrder: 0 }],
      options: { retries: 2 },
      inputs: { retryDelayMs },
      signal,
      tools: { send: nodeSender, sandbox, judge: null },
    });
  }

  it("two 503 answers, two real waits, then 200: the run passes on the third attempt", async () => {
    const summary = await run(`${peer.url}/flaky?k=real-time`, 20);
    expect(summary.results).toEqual([expect.objectContaining({ status: "passed", statusCode: 200, attempts: 3 })]);
    expect(await asked("/flaky?k=real-time")).toBe(3);
  });

  it("Stop during a long retry wait ends the run at once with the answer it had", async () => {
    const stop = new AbortController();
    const running = run(`${peer.url}/flaky?k=real-stop`, 600_000, stop.signal);
    for (let i = 0; i < 200 && (await asked("/flaky?k=real-stop")) === 0; i += 1) await new Promise((resolve) => setTimeout(resolve, 25));
    stop.abort();
    // A wait that Stop did not cut would hold the run for ten minutes, past the test's own limit.
    const summary = await running;
    expect(summary.stoppedEarly).toBe(true);
    expect(summary.results).toEqual([expect.objectContaining({ status: "failed", statusCode: 503 })]);
    expect(await asked("/flaky?k=real-stop")).toBe(1);
  });
});
