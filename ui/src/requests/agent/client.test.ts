// The agent client against scripted agents behind a fake fetch: the probe and its cache, pairing
// with its outcomes, deadline and pacing, the plain call with its one new pairing, the failure
// table, execute's request and result, gRPC and disconnect.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DesktopAgentError } from "../roads/desktop";
import type { SendInput } from "../roads/types";
import { disconnect, execute, grpcExecute, grpcInspect, resetCaches, status } from "./client";
import { agentRoutes, fakeEnvironment, hanging, hello, json, pairingDesktop, type FakeEnvironment, type FakeHandler } from "./fake-agent";
import { agentTokenKey } from "./kinds";
import { pendingPause } from "./pairing";
import { answeredText, cancelledText, deniedText, didNotAnswerText, expiredText, noAgentText, noGrpcText, pairingNotStartedText } from "./strings";

const token = "a".repeat(64);

function input(overrides: Partial<SendInput> = {}): SendInput {
  return { method: "GET", url: "http://127.0.0.1:9/x", headers: [], body: new Uint8Array(), timeoutMs: 0, disableRedirects: false, skipTlsVerification: false, ...overrides };
}

const answer = { bodyBase64: btoa("hi"), durationMs: 5, headers: [{ name: "content-type", value: "text/plain" }], status: "200 OK", statusCode: 200, truncated: false };
const ok: FakeHandler = () => json(200, answer);

async function failure(promise: Promise<unknown>): Promise<DesktopAgentError> {
  const error = await promise.then(
    () => {
      throw new Error("the call succeeded");
    },
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(DesktopAgentError);
  return error as DesktopAgentError;
}

let f: FakeEnvironment;
beforeEach(() => {
  resetCaches();
  f = fakeEnvironment();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("status", () => {
  it("probes the ports in order; refused, unknown, unreadable and failed answers go on to the next", async () => {
    f.stored.set(agentTokenKey, token);
    f.agents.set(47812, () => json(200, { agent: "other", paired: true }));
    f.agents.set(47813, () => json(200, "<html>not json</html>"));
    f.agents.set(47814, () => json(500, { agent: "quelvar-desktop" }));
    f.agents.set(47815, () => json(200, { agent: "quelvar-cli", paired: false, features: ["http"] }));
    expect(await status(false, f.env)).toEqual({
      available: true,
      port: 47815,
      paired: false,
      version: "",
      outdated: true,
      grpc: false,
      sse: false,
      kind: "cli",
      name: "the Quelvar agent",
    });
    expect(f.log()).toEqual([47811, 47812, 47813, 47814, 47815].map((port) => `${port} GET /v1/hello`));
    const call = f.calls[1];
    expect(call.headers).toEqual({ Authorization: `Bearer ${token}` });
    expect(call.init).toMatchObject({ method: "GET", cache: "no-store", credentials: "omit", targetAddressSpace: "loopback" });
    expect(call.body).toBeUndefined();
  });

  it("the first known agent wins and reports its fields; without a token there is no Authorization", async () => {
    f.agents.set(47811, () => hello({ paired: false, protocol: 1, version: "1.0.1" }));
    f.agents.set(47812, () => hello());
    expect(await status(false, f.env)).toEqual({
      available: true, port: 47811, paired: false, version: "1.0.1", outdated: false, grpc: true, sse: true, kind: "desktop", name: "Quelvar Desktop",
    });
    expect(f.log()).toEqual(["47811 GET /v1/hello"]);
    expect(f.calls[0].headers).toEqual({});
  });

  it("a port that does not answer is given up after 600 ms", async () => {
    vi.useFakeTimers();
    f.agents.set(47811, (_call, signal) => hanging(signal));
    f.agents.set(47812, () => hello());
    const probe = status(false, f.env);
    await vi.advanceTimersByTimeAsync(599);
    expect(f.log()).toEqual(["47811 GET /v1/hello"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(await probe).toMatchObject({ available: true, port: 47812 });
  });

  it.each([
    ["found", true, 29_999, 1],
    ["found", true, 30_000, 2],
    ["not found", false, 4_999, 1],
    ["not found", false, 5_000, 2],
  ])("%s, asked again %i ms later: %i probe(s)", async (_label, found, age, probes) => {
    if (found) f.agents.set(47811, () => hello());
    await status(false, f.env);
    f.clock.now += age;
    await status(false, f.env);
    expect(f.log().filter((line) => line.startsWith("47811")).length).toBe(probes);
  });

  it("force always probes again", async () => {
    f.agents.set(47811, () => hello());
    await status(false, f.env);
    await status(true, f.env);
    expect(f.log()).toEqual(["47811 GET /v1/hello", "47811 GET /v1/hello"]);
  });

  it("a running probe is the cache entry at once, and counts as not found", async () => {
    let release: () => void = () => {};
    f.agents.set(47811, () => new Promise((resolve) => (release = () => resolve(hello()))));
    const first = status(false, f.env);
    const second = status(false, f.env);
    expect(f.log()).toEqual(["47811 GET /v1/hello"]);
    // Still running after 5 s: not found, so the next caller starts a new probe.
    f.clock.now += 5_000;
    const third = status(false, f.env);
    expect(f.log()).toEqual(["47811 GET /v1/hello", "47811 GET /v1/hello"]);
    release();
    expect(await first).toBe(await second);
    expect((await third).available).toBe(true);
  });
});

describe("pairing", () => {
  it("a first send pairs: token removed, the code shown and closed, the answer's token stored and used", async () => {
    f.stored.set(agentTokenKey, "stale");
    let pairedWith = "";
    f.agents.set(
      47811,
      pairingDesktop(token, {
        "POST /v1/pair": (call) => {
          pairedWith = call.headers.Authorization ?? "none";
          return json(200, { code: "4821", expiresInMs: 120000, pairingId: "id/1 2" });
        },
        "POST /v1/execute": ok,
      }),
    );
    const result = await execute(input(), f.env);
    expect(new TextDecoder().decode(result.body)).toBe("hi");
    expect(f.log()).toEqual(["47811 GET /v1/hello", "47811 POST /v1/pair", "47811 GET /v1/pair/id%2F1%202?wait=1", "47811 POST /v1/execute"]);
    expect(pairedWith).toBe("none");
    expect(f.calls[1].body).toBe("{}");
    expect(f.calls[1].headers["Content-Type"]).toBe("application/json");
    expect(f.display.shown).toEqual([{ code: "4821", kind: "desktop" }]);
    expect(f.display.open).toBe(0);
    expect(f.stored.get(agentTokenKey)).toBe(token);
    expect(f.calls[3].headers.Authorization).toBe(`Bearer ${token}`);
    // The pairing dropped the status cache: the next send probes again.
    await execute(input(), f.env);
    expect(f.log().slice(4)).toEqual(["47811 GET /v1/hello", "47811 POST /v1/execute"]);
  });

  it("two sends that both need a pairing share one", async () => {
    let release: () => void = () => {};
    f.agents.set(
      47811,
      pairingDesktop(token, {
        "GET /v1/hello": () => hello({ paired: false }),
        "GET /v1/pair/": () => new Promise((resolve) => (release = () => resolve(json(200, { status: "approved", token })))),
        "POST /v1/execute": ok,
      }),
    );
    const sends = [execute(input(), f.env), execute(input(), f.env)];
    await vi.waitFor(() => expect(f.display.shown.length).toBe(1));
    release();
    await Promise.all(sends);
    expect(f.log().filter((line) => line.includes("/v1/pair")).length).toBe(2);
    expect(f.log().filter((line) => line === "47811 POST /v1/execute").length).toBe(2);
    expect(f.display.shown.length).toBe(1);
  });

  it.each<[string, Record<string, FakeHandler>, string, string]>([
    ["denied", { "GET /v1/pair/": () => json(200, { status: "denied" }) }, "denied", deniedText],
    ["expired at the agent", { "GET /v1/pair/": () => json(200, { status: "expired" }) }, "expired", expiredText],
    ["a refused start", { "POST /v1/pair": () => json(429, { error: { code: "pairing_limit", message: "Too many sites are waiting." } }) }, "internal", "Too many sites are waiting."],
    ["a start without a code", { "POST /v1/pair": () => json(200, { pairingId: "p1" }) }, "internal", pairingNotStartedText],
    ["approved without a token", { "GET /v1/pair/": (() => { let n = 0; return () => json(200, (n += 1) === 1 ? { status: "approved" } : { status: "denied" }); })() }, "denied", deniedText],
  ])("%s", async (_label, routes, code, message) => {
    f.agents.set(47811, pairingDesktop(token, { "GET /v1/hello": () => hello({ paired: false }), ...routes }));
    const error = await failure(execute(input(), f.env));
    expect({ code: error.code, message: error.message, name: error.name }).toEqual({ code, message, name: "DesktopAgentError" });
    expect(f.display.open).toBe(0);
    expect(f.stored.has(agentTokenKey)).toBe(false);
    expect(f.log()).not.toContain("47811 POST /v1/execute");
  });

  it("Cancel in the dialog ends the waiting poll at once", async () => {
    f.agents.set(47811, pairingDesktop(token, { "GET /v1/hello": () => hello({ paired: false }), "GET /v1/pair/": (_c, signal) => hanging(signal) }));
    const send = execute(input(), f.env);
    await vi.waitFor(() => expect(f.display.shown.length).toBe(1));
    f.display.cancel();
    const error = await failure(send);
    expect([error.code, error.message]).toEqual(["cancelled", cancelledText]);
    expect(f.display.open).toBe(0);
  });

  it("a connection failure while waiting ends the pairing with that failure", async () => {
    f.agents.set(47811, pairingDesktop(token, { "GET /v1/hello": () => hello({ paired: false }), "GET /v1/pair/": () => Promise.reject(new TypeError("Failed to fetch")) }));
    await expect(execute(input(), f.env)).rejects.toThrow(new TypeError("Failed to fetch"));
    expect(f.display.open).toBe(0);
  });

  it("130 s after the code was shown the pairing expires, even while a poll is still waiting", async () => {
    vi.useFakeTimers();
    f = fakeEnvironment({ now: () => Date.now() });
    // Like the real agent: a poll answers "pending" after 25 s.
    const slowPending: FakeHandler = () => new Promise((resolve) => setTimeout(() => resolve(json(200, { status: "pending", code: "1234" })), 25_000));
    f.agents.set(47811, pairingDesktop(token, { "GET /v1/hello": () => hello({ paired: false }), "GET /v1/pair/": slowPending }));
    const send = execute(input(), f.env);
    let settled = false;
    const outcome = failure(send).finally(() => (settled = true));
    await vi.advanceTimersByTimeAsync(129_999);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const error = await outcome;
    expect([error.code, error.message]).toEqual(["expired", expiredText]);
    expect(f.log().filter((line) => line.includes("wait=1")).length).toBe(6);
    expect(f.display.open).toBe(0);
  });

  it("an agent that answers pending at once is asked at most once a second", async () => {
    vi.useFakeTimers();
    f = fakeEnvironment({ now: () => Date.now() });
    f.agents.set(47811, pairingDesktop(token, { "GET /v1/hello": () => hello({ paired: false }), "GET /v1/pair/": () => json(200, { status: "pending", code: "1234" }) }));
    const outcome = failure(execute(input(), f.env));
    await vi.advanceTimersByTimeAsync(2_999);
    expect(f.log().filter((line) => line.includes("wait=1")).length).toBe(3);
    f.display.cancel();
    expect((await outcome).code).toBe("cancelled");
  });

  it.each([
    [0, 0, 1_000],
    [0, 400, 600],
    [0, 999, 1],
    [0, 1_000, 0],
    [0, 25_000, 0],
  ])("asked at %i, pending at %i: the next poll %i ms later", (askedAt, answeredAt, pause) => {
    expect(pendingPause(askedAt, answeredAt)).toBe(pause);
  });

  it("resetCaches lets the next caller start a pairing of its own", async () => {
    const polls: Array<() => void> = [];
    f.agents.set(
      47811,
      pairingDesktop(token, {
        "GET /v1/hello": () => hello({ paired: false }),
        "GET /v1/pair/": () => new Promise((resolve) => polls.push(() => resolve(json(200, { status: "approved", token })))),
        "POST /v1/execute": ok,
      }),
    );
    const first = execute(input(), f.env);
    await vi.waitFor(() => expect(polls.length).toBe(1));
    resetCaches();
    const second = execute(input(), f.env);
    await vi.waitFor(() => expect(polls.length).toBe(2));
    for (const release of polls) release();
    await Promise.all([first, second]);
    expect(f.display.shown.length).toBe(2);
  });
});

describe("plain calls", () => {
  it("401 from a revoked site: one new pairing, then the same request once more", async () => {
    f.stored.set(agentTokenKey, "old");
    let executes = 0;
    f.agents.set(
      47811,
      pairingDesktop(token, {
        "GET /v1/hello": () => hello({ paired: true }),
        "POST /v1/execute": (call) => {
          executes += 1;
          return call.headers.Authorization === `Bearer ${token}` ? ok(call, undefined) : json(401, { error: { code: "not_paired", message: "not paired" } });
        },
      }),
    );
    const result = await execute(input({ method: "POST", body: new TextEncoder().encode("x") }), f.env);
    expect(result.statusCode).toBe(200);
    expect(executes).toBe(2);
    expect(f.display.shown.length).toBe(1);
    const bodies = f.calls.filter((c) => c.path === "/v1/execute").map((c) => c.body);
    expect(bodies[0]).toBe(bodies[1]);
  });

  it("still 401 after pairing again: not_paired with the agent's message", async () => {
    f.stored.set(agentTokenKey, token);
    f.agents.set(47811, pairingDesktop(token, { "POST /v1/execute": () => json(401, { error: { code: "not_paired", message: "This site is not allowed." } }) }));
    const error = await failure(execute(input(), f.env));
    expect([error.code, error.message]).toEqual(["not_paired", "This site is not allowed."]);
    expect(f.log().filter((line) => line === "47811 POST /v1/execute").length).toBe(2);
  });

  it.each<[string, FakeHandler, string, string]>([
    ["500 with a message", () => json(500, { error: { code: "internal", message: "Broken." } }), "internal", "Broken."],
    ["500 without one", () => json(500, "oops"), "internal", answeredText(500)],
    ["502 request_failed", () => json(502, { error: { code: "request_failed", message: "The request timed out" } }), "request_failed", "The request timed out"],
    ["413 too_large", () => json(413, { error: { code: "too_large", message: "Too large." } }), "internal", "Too large."],
    ["a refused connection", () => Promise.reject(new TypeError("Failed to fetch")), "unavailable", didNotAnswerText("Failed to fetch")],
  ])("%s", async (_label, handler, code, message) => {
    f.stored.set(agentTokenKey, token);
    f.agents.set(47811, pairingDesktop(token, { "POST /v1/execute": handler }));
    const error = await failure(execute(input(), f.env));
    expect([error.code, error.message]).toEqual([code, message]);
  });

  it("a connection failure drops the status cache, so the next call looks for the agent again", async () => {
    f.stored.set(agentTokenKey, token);
    f.agents.set(47811, pairingDesktop(token, { "POST /v1/execute": () => Promise.reject(new TypeError("Failed to fetch")) }));
    await failure(execute(input(), f.env));
    f.agents.delete(47811);
    const error = await failure(execute(input(), f.env));
    expect([error.code, error.message]).toEqual(["unavailable", noAgentText]);
  });

  it("no agent on any port: unavailable with the way to start one", async () => {
    const error = await failure(execute(input(), f.env));
    expect([error.code, error.message]).toEqual(["unavailable", noAgentText]);
  });

  it("execute sends all seven keys, a 20 MiB body in Base64, and converts the answer (timings without phases left out)", async () => {
    f.stored.set(agentTokenKey, token);
    f.agents.set(47811, pairingDesktop(token, { "POST /v1/execute": () => json(200, { ...answer, timings: { waitMs: 0, totalMs: 3 } }) }));
    const body = new Uint8Array(20 * 1024 * 1024);
    for (let i = 0; i < body.length; i += 1) body[i] = (i * 31) & 0xff;
    const headers = [{ name: "X-A", value: "1" }];
    const result = await execute(input({ method: "PUT", headers, body, timeoutMs: 1234, disableRedirects: true, skipTlsVerification: true }), f.env);
    const sent = JSON.parse(f.calls.at(-1)!.body!);
    expect(Object.keys(sent)).toEqual(["method", "url", "headers", "bodyBase64", "timeoutMs", "disableRedirects", "skipTlsVerification"]);
    expect(sent).toMatchObject({ method: "PUT", url: "http://127.0.0.1:9/x", headers, timeoutMs: 1234, disableRedirects: true, skipTlsVerification: true });
    expect(sent.bodyBase64 === Buffer.from(body).toString("base64")).toBe(true);
    const { body: received, ...rest } = result;
    expect(new TextDecoder().decode(received)).toBe("hi");
    expect(rest).toEqual({ durationMs: 5, headers: answer.headers, status: "200 OK", statusCode: 200, truncated: false });
  }, 60_000);
});

describe("gRPC", () => {
  const call = { target: "127.0.0.1:50051", serviceName: "demo.Echo", methodName: "Unary", metadata: [], bodyJson: "{}", timeoutMs: 0, plaintext: true, skipTlsVerification: false, useReflection: true, serviceDefinition: "", tlsServerName: "", emitDefaultValues: false, maxResponseMessageMb: 4 };
  const reflection = { target: "127.0.0.1:50051", timeoutMs: 0, plaintext: true, skipTlsVerification: false, tlsServerName: "" };

  it("execute and inspect post the record and return the answer as received", async () => {
    f.stored.set(agentTokenKey, token);
    const executed = { statusCode: 0, status: "OK", messageJson: '{"text":"hi"}', extra: 1 };
    const listed = { schemaName: "x", serviceNames: ["demo.Echo"], methods: [] };
    f.agents.set(47811, pairingDesktop(token, { "POST /v1/grpc/execute": () => json(200, executed), "POST /v1/grpc/inspect": () => json(200, listed) }));
    expect(await grpcExecute(call, f.env)).toEqual(executed);
    expect(await grpcInspect(reflection, f.env)).toEqual(listed);
    expect(f.calls.filter((c) => c.path.startsWith("/v1/grpc/")).map((c) => [c.path, JSON.parse(c.body!)])).toEqual([
      ["/v1/grpc/execute", call],
      ["/v1/grpc/inspect", reflection],
    ]);
  });

  it.each([
    ["quelvar-desktop", "Quelvar Desktop on this computer cannot send gRPC yet. Update it, then send the request again."],
    ["quelvar-cli", "the Quelvar agent on this computer cannot send gRPC yet. Update it, then send the request again."],
  ])("%s without the grpc feature refuses with its name", async (agent, message) => {
    f.stored.set(agentTokenKey, token);
    f.agents.set(47811, agentRoutes({ "GET /v1/hello": () => hello({ agent, features: ["http", "sse"] }) }));
    const error = await failure(grpcExecute(call, f.env));
    expect([error.code, error.message]).toEqual(["unavailable", message]);
    expect(message).toBe(noGrpcText(agent === "quelvar-cli" ? "the Quelvar agent" : "Quelvar Desktop"));
    expect(f.log()).toEqual(["47811 GET /v1/hello"]);
  });
});

describe("disconnect", () => {
  it("forgets the pairing at the agent with the token, then here", async () => {
    f.stored.set(agentTokenKey, token);
    f.agents.set(47811, pairingDesktop(token));
    await status(false, f.env);
    await disconnect(f.env);
    expect(f.log()).toEqual(["47811 GET /v1/hello", "47811 GET /v1/hello", "47811 DELETE /v1/pair"]);
    expect(f.calls[2].headers).toEqual({ Authorization: `Bearer ${token}` });
    expect(f.stored.has(agentTokenKey)).toBe(false);
    await status(false, f.env);
    expect(f.log().length).toBe(4);
  });

  it.each<[string, FakeHandler | undefined]>([
    ["no agent running", undefined],
    ["a failing DELETE", agentRoutes({ "GET /v1/hello": () => hello(), "DELETE /v1/pair": () => Promise.reject(new TypeError("Failed to fetch")) })],
  ])("%s: the token is still removed", async (_label, agent) => {
    f.stored.set(agentTokenKey, token);
    if (agent) f.agents.set(47811, agent);
    await disconnect(f.env);
    expect(f.stored.has(agentTokenKey)).toBe(false);
  });
});
