// The context client, sharing and enabling against scripted agents behind a fake fetch: the hello
// order, pairing with its pacing and outcomes, batches, and what share and enable change in the
// page's storage.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { agentRoutes, fakeEnvironment, json, type FakeEnvironment, type FakeHandler } from "../agent/fake-agent";
import { agentTokenKey } from "../agent/kinds";
import type { SendInput, SendResult } from "../roads/types";
import { buildCapture, type Capture } from "./capture";
import { ContextError, createContextClient } from "./context";
import { enableSharing, share } from "./share";
import { readShareSettings, shareSettingsKey, writeShareSettings } from "./settings";
import { noAgentText, oldAgentText } from "./strings";

let f: FakeEnvironment;
const env = () => ({ fetch: f.env.fetch, now: f.env.now });
const hellos = () => f.log().filter((line) => line.endsWith("/v1/context/hello")).map((line) => Number(line.split(" ")[0]));
const notFound: FakeHandler = () => json(404, { error: { code: "not_found", message: "Unknown agent endpoint." } });

/** A command-line agent: paired with `token`, pairing with code "1234" as `poll` answers. */
function cli(token: string, routes: Record<string, FakeHandler> = {}): FakeHandler {
  return agentRoutes({
    "GET /v1/context/hello": (call) => json(200, { paired: call.headers.Authorization === `Bearer ${token}`, version: "2.1.0" }),
    "POST /v1/context/pair": () => json(200, { pairingId: "c/1", code: "1234" }),
    "GET /v1/context/pair/": () => json(200, { status: "approved", token }),
    "POST /v1/context/requests": (call) => {
      if (call.headers.Authorization !== `Bearer ${token}`) return json(401, { error: { code: "not_paired" } });
      const { requests } = JSON.parse(call.body!) as { requests: unknown[] };
      return json(200, { accepted: requests.length, ids: requests.map((_, i) => `id${i}`) });
    },
    ...routes,
  });
}

function input(url: string, more: Partial<SendInput> = {}): SendInput {
  return { method: "POST", url, headers: [{ name: "Authorization", value: "Bearer abcdefgh12345" }], body: new Uint8Array(), timeoutMs: 0, disableRedirects: false, skipTlsVerification: false, ...more };
}
const result: SendResult = { body: new Uint8Array(), durationMs: 2, headers: [], status: "200 OK", statusCode: 200, truncated: false, sentVia: "server" };
const captures = (n: number): Capture[] => Array.from({ length: n }, (_, i) => buildCapture(input(`http://h/${i}`), result, { enabled: true, includeSecrets: false }, i));
const posted = () => f.calls.filter((c) => c.path === "/v1/context/requests").map((c) => (JSON.parse(c.body!) as { requests: Capture[] }).requests);

beforeEach(() => {
  f = fakeEnvironment();
  localStorage.clear();
});
afterEach(() => vi.useRealTimers());

describe("hello", () => {
  it("an agent answering 404 is passed over; the next one's port is remembered and asked first", async () => {
    f.agents.set(47811, notFound);
    f.agents.set(47813, cli("t"));
    const client = createContextClient("t", env());
    expect(await client.hello()).toEqual({ paired: true, version: "2.1.0" });
    expect(hellos()).toEqual([47811, 47812, 47813]);
    expect(await client.hello()).toEqual({ paired: true, version: "2.1.0" });
    expect(hellos()).toEqual([47811, 47812, 47813, 47813]);
    expect(f.calls[0].headers).toEqual({ Authorization: "Bearer t" });
    // Gone from its port: the others once each, the remembered one first.
    f.agents.delete(47813);
    expect(await client.hello().catch((e: unknown) => e)).toMatchObject({ code: "old_agent" });
    expect(hellos().slice(4)).toEqual([47813, 47811, 47812, 47814, 47815]);
  });

  it("only 404s: the older agent's text; nothing at all: no agent; answers that are no JSON read as {}", async () => {
    f.agents.set(47812, notFound);
    const error = await createContextClient("", env()).hello().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ContextError);
    expect(error).toMatchObject({ name: "ContextError", code: "old_agent", message: oldAgentText });
    f.agents.clear();
    expect(await createContextClient("", env()).hello()).toBeNull();
    f.agents.set(47811, () => json(200, "<html>"));
    expect(await createContextClient("", env()).hello()).toEqual({ paired: false, version: "" });
    expect(f.calls.at(-1)!.headers).toEqual({});
  });
});

describe("pair", () => {
  it("shows the code, asks until approved, pacing an agent that answers at once, and keeps the token", async () => {
    vi.useFakeTimers();
    f = fakeEnvironment({ now: () => Date.now() });
    let polls = 0;
    f.agents.set(47811, cli("new", { "GET /v1/context/pair/": () => json(200, (polls += 1) < 4 ? { status: "pending" } : { status: "approved", token: "new" }) }));
    const client = createContextClient("", env());
    const codes: string[] = [];
    const paired = client.pair((code) => codes.push(code));
    await vi.advanceTimersByTimeAsync(2_999);
    expect(polls).toBe(3);
    await vi.advanceTimersByTimeAsync(1);
    expect(await paired).toBe("new");
    expect(codes).toEqual(["1234"]);
    expect(f.log().filter((l) => l.includes("/v1/context/pair/"))[0]).toBe("47811 GET /v1/context/pair/c%2F1?wait=1");
    expect(f.calls.find((c) => c.path === "/v1/context/pair")).toMatchObject({ body: "{}", headers: { "Content-Type": "application/json" } });
    // The client now sends with the new token.
    await client.send(captures(1));
    expect(f.calls.at(-1)!.headers.Authorization).toBe("Bearer new");
  });

  it.each<[string, Record<string, FakeHandler>, string, string]>([
    ["denied", { "GET /v1/context/pair/": () => json(200, { status: "denied" }) }, "denied", "The request was denied in the Quelvar agent."],
    ["expired", { "GET /v1/context/pair/": () => json(200, { status: "expired" }) }, "expired", "The approval timed out. Try again and answer in the agent's terminal."],
    ["an unknown state", { "GET /v1/context/pair/": () => json(500, "x") }, "expired", "The approval timed out. Try again and answer in the agent's terminal."],
    ["a refused start", { "POST /v1/context/pair": () => json(429, { error: { message: "Too many." } }) }, "failed", "Too many."],
    ["a start without an id", { "POST /v1/context/pair": () => json(200, { code: "1" }) }, "failed", "The agent answered 200."],
  ])("%s", async (_label, routes, code, message) => {
    f.agents.set(47811, cli("t", routes));
    expect(await createContextClient("", env()).pair(() => {}).catch((e: unknown) => e)).toMatchObject({ code, message });
  });

  it("no agent: no_agent with the way to start one", async () => {
    expect(await createContextClient("", env()).pair(() => {}).catch((e: unknown) => e)).toMatchObject({ code: "no_agent", message: noAgentText });
  });
});

describe("send", () => {
  it("450 captures go in batches of 200, 200 and 50, in order; the accepted counts add up", async () => {
    f.agents.set(47811, cli("t"));
    const sent = await createContextClient("t", env()).send(captures(450));
    expect(posted().map((batch) => batch.length)).toEqual([200, 200, 50]);
    expect(posted().flat().map((c) => c.url)).toEqual(captures(450).map((c) => c.url));
    expect(sent.accepted).toBe(450);
    expect(sent.ids.length).toBe(450);
  });

  it.each<[string, FakeHandler, unknown]>([
    ["401", () => json(401, {}), { code: "not_paired", message: "This app is no longer allowed in the Quelvar agent. Turn sharing off and on to approve it again." }],
    ["500 with a message", () => json(500, { error: { message: "Full." } }), { code: "failed", message: "Full." }],
    ["500 without", () => json(500, "x"), { code: "failed", message: "The agent answered 500." }],
    ["an accepted that is no number", () => json(200, { accepted: "3", ids: "x" }), { accepted: 0, ids: [] }],
  ])("%s", async (_label, handler, outcome) => {
    f.agents.set(47811, cli("t", { "POST /v1/context/requests": handler }));
    expect(await createContextClient("t", env()).send(captures(1)).catch((e: unknown) => e)).toMatchObject(outcome as object);
  });

  it("nothing to send asks nobody", async () => {
    expect(await createContextClient("t", env()).send([])).toEqual({ accepted: 0, ids: [] });
    expect(f.calls).toEqual([]);
  });
});

describe("share", () => {
  it.each([
    ["off", false, "http://127.0.0.1:9/x", 0],
    ["a WebSocket address", true, "ws://127.0.0.1:9/", 0],
    ["a gRPC address", true, "grpc://127.0.0.1:9", 0],
    ["HTTPS in capitals", true, "HTTPS://127.0.0.1:9/x", 1],
  ])("%s: %i capture(s)", async (_label, enabled, url, count) => {
    writeShareSettings({ enabled, includeSecrets: false });
    localStorage.setItem(agentTokenKey, "t");
    f.agents.set(47811, cli("t"));
    await share(input(url), result, env());
    expect(posted().flat().length).toBe(count);
  });

  it("replaces secrets unless they are included", async () => {
    localStorage.setItem(agentTokenKey, "t");
    f.agents.set(47811, cli("t"));
    writeShareSettings({ enabled: true, includeSecrets: false });
    await share(input("http://h/"), result, env());
    writeShareSettings({ enabled: true, includeSecrets: true });
    await share(input("http://h/"), result, env());
    const [replaced, raw] = posted().flat();
    expect(replaced.requestHeaders).toEqual([{ name: "Authorization", value: "Bearer {{authToken}}" }]);
    expect(replaced.secretsIncluded).toBe(false);
    expect(raw.requestHeaders).toEqual([{ name: "Authorization", value: "Bearer abcdefgh12345" }]);
    expect(raw.secretsIncluded).toBe(true);
    expect("redacted" in raw).toBe(false);
  });

  it("an agent that no longer knows the page turns sharing off, keeping includeSecrets; other failures change nothing", async () => {
    localStorage.setItem(agentTokenKey, "t");
    writeShareSettings({ enabled: true, includeSecrets: true });
    f.agents.set(47811, cli("t", { "POST /v1/context/requests": () => json(500, {}) }));
    await expect(share(input("http://h/"), result, env())).resolves.toBeUndefined();
    f.agents.clear();
    await expect(share(input("http://h/"), result, env())).resolves.toBeUndefined();
    expect(readShareSettings()).toEqual({ enabled: true, includeSecrets: true });
    f.agents.set(47811, cli("other"));
    await share(input("http://h/"), result, env());
    expect(JSON.parse(localStorage.getItem(shareSettingsKey)!)).toEqual({ enabled: false, includeSecrets: true });
  });
});

describe("enable sharing", () => {
  it("pairs when the agent does not know the page, stores the token in the agent client's key, and turns sharing on", async () => {
    localStorage.setItem(agentTokenKey, "desktop-token");
    f.agents.set(47811, cli("cli-token"));
    const codes: string[] = [];
    await enableSharing((code) => codes.push(code), env());
    expect(codes).toEqual(["1234"]);
    expect(localStorage.getItem(agentTokenKey)).toBe("cli-token");
    expect(JSON.parse(localStorage.getItem(shareSettingsKey)!)).toEqual({ enabled: true, includeSecrets: false });
    // Already paired: no second pairing.
    await enableSharing(() => codes.push("again"), env());
    expect(codes).toEqual(["1234"]);
  });

  it("an older agent fails with its text and sharing stays off", async () => {
    f.agents.set(47811, notFound);
    await expect(enableSharing(() => {}, env())).rejects.toMatchObject({ code: "old_agent", message: oldAgentText });
    expect(readShareSettings().enabled).toBe(false);
  });
});
