// The editor's send against the recording request peer and the GraphQL peer, with the real script
// engine in-process and Node's client as the road: refusals before the send, statuses and their
// issues, failures without an answer, live events with Stop, scripts' globals, assertions with the
// variables after the scripts, one send at a time, the answer kept with its tab.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { QueryClient } from "@tanstack/react-query";
import { createServer } from "node:net";
import { create } from "@bufbuild/protobuf";
import { CollectionSchema } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { newDraft, type ProtocolLabel, type RequestDraft } from "../../requests/model";
import { setCookieJarEnabled } from "../../requests/cookies/workspace";
import type { Sender } from "../../requests/roads/types";
import { createScriptSandbox, type ScriptSandbox } from "../../run/scripts";
import { inProcessConnection } from "../../run/scripts/testing/inProcess";
import { setSession, signOut } from "../../server/auth/store";
import { nodeStreamSender, startScriptedPeer, type ScriptedPeer } from "../../test/peers";
import { sessionRecord } from "../../test/session";
import { makeContract, settingsWithContract } from "../../run/contract";
import { queryKeys } from "../data";
import type { Context } from "../operations";
import { enterWorkspace, markLoaded, openTab, putDraft, resetCollectionsStore, setTarget, useCollectionsStore } from "../store";
import { responseState, statusIssue } from "./codes";
import { sendRequest, setSendTools, stopSend } from "./dispatch";
import { onAnswered, type Answered } from "./hooks";

interface Entry {
  method: string;
  path: string;
  url: string;
  headers: Record<string, string>;
  body: string;
}

let peer: ScriptedPeer<Entry>;
let graphql: ScriptedPeer<Entry>;
let sandbox: ScriptSandbox;
let context: Context;
let closedPort: number;

beforeAll(async () => {
  [peer, graphql, sandbox] = await Promise.all([
    startScriptedPeer<Entry>("request_peer.mjs"),
    startScriptedPeer<Entry>("graphql_peer.mjs"),
    inProcessConnection().then((connection) => createScriptSandbox({ connection })),
  ]);
  // A port that was just free and is closed again: nothing answers there.
  closedPort = await new Promise<number>((done) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address() as { port: number };
      server.close(() => done(port));
    });
  });
});
afterAll(async () => {
  sandbox.dispose();
  await Promise.all([peer.stop(), graphql.stop()]);
});

let sender: Sender = nodeStreamSender;
beforeEach(() => {
  localStorage.clear();
  resetCollectionsStore();
  setSession(sessionRecord({ organizationId: "org", permissions: ["*"] }));
  sender = nodeStreamSender;
  setSendTools({ send: (input, stream) => sender(input, stream), sandbox, judge: null });
  const client = new QueryClient();
  client.setQueryData(queryKeys.collections("org", "ws"), [create(CollectionSchema, { id: "c1", name: "Shop", settingsJson: "{}" })]);
  client.setQueryData(queryKeys.folders("c1"), []);
  client.setQueryData(queryKeys.requests("c1"), []);
  context = { client, organizationId: "org", workspaceId: "ws" };
  enterWorkspace("org", "ws");
  markLoaded({});
});
afterEach(() => {
  setSendTools(null);
  signOut();
});

type Http = Record<string, unknown>;
function open(spec: { protocol?: ProtocolLabel; method?: string; url: string; body?: string; http?: Http; graphql?: Record<string, unknown> }): RequestDraft {
  const base = newDraft(spec.protocol ?? "HTTP");
  const settings = JSON.parse(base.settingsJson || "{}") as { http?: Http; graphql?: Record<string, unknown> };
  const http = { ...settings.http, ...spec.http, options: { ...(settings.http?.options as Http), ...(spec.http?.options as Http) } };
  const draft = {
    ...base,
    name: "Probe",
    method: spec.method ?? base.method,
    url: spec.url,
    body: spec.body ?? base.body,
    settingsJson: JSON.stringify({ ...settings, http, ...(spec.graphql ? { graphql: { ...settings.graphql, ...spec.graphql } } : {}) }),
  };
  putDraft(draft, true);
  setTarget(draft.id, { collectionId: "c1", folderId: "" });
  openTab(draft.id, "Params");
  return draft;
}

const tabOf = (id: string) => useCollectionsStore.getState().responses[id];
const issueCodes = () => useCollectionsStore.getState().issues.map((i) => i.code);
const consoleMessages = () => useCollectionsStore.getState().console.map((c) => c.message);
const seen = async (path: string) => (await peer.log()).filter((e) => e.path === path);

describe("response state and status issues", () => {
  it.each([
    [200, "success", null],
    [302, "success", null],
    [404, "client-error", "HTTP_CLIENT_ERROR"],
    [500, "server-error", "HTTP_SERVER_ERROR"],
    [0, "server-error", null],
  ] as const)("status %i is %s with %s", (code, state, issue) => {
    expect(responseState(code)).toBe(state);
    expect(statusIssue(code, `${code} X`)?.code ?? null).toBe(issue);
  });
});

describe("the HTTP flow", () => {
  it("sends with User-Agent Quelvar, shows the answer and logs status, time and size", async () => {
    const draft = open({ url: `${peer.url}/echo` });
    await sendRequest(context, draft.id);
    const entry = (await seen("/echo")).at(-1)!;
    expect(entry.headers["user-agent"]).toBe("Quelvar");
    const tab = tabOf(draft.id);
    expect(tab.state).toBe("success");
    expect(tab.response).toMatchObject({ statusCode: 200, status: "200 OK", sentRequest: { method: "GET", url: `${peer.url}/echo` } });
    expect(JSON.parse(tab.response!.body)).toMatchObject({ path: "/echo" });
    expect(useCollectionsStore.getState().status.text).toBe("Request finished successfully.");
    const line = consoleMessages().find((m) => m.startsWith("200 OK · "));
    expect(line).toMatch(new RegExp(`^200 OK · \\d+ ms · ${tab.response!.bodyBytes} B$`));
    expect(consoleMessages()).toContain("Protocol: HTTP. Headers: 1. Body mode: raw/JSON. Variables: none.");
    expect(useCollectionsStore.getState().sendingId).toBeNull();
  });

  it.each([
    ["/status/404", "client-error", "HTTP_CLIENT_ERROR"],
    ["/status/503", "server-error", "HTTP_SERVER_ERROR"],
  ] as const)("%s is %s and raises %s with the body as detail", async (path, state, code) => {
    const draft = open({ url: `${peer.url}${path}` });
    await sendRequest(context, draft.id);
    expect(tabOf(draft.id).state).toBe(state);
    expect(useCollectionsStore.getState().status.text).toBe("Request finished with an error response.");
    const issue = useCollectionsStore.getState().issues.find((i) => i.code === code);
    expect(issue).toMatchObject({ source: "Probe", detail: expect.stringContaining('"status"') });
  });

  it("a closed port fails before an answer: server-error, the console and HTTP_EXECUTION_FAILED", async () => {
    const draft = open({ url: `http://127.0.0.1:${closedPort}/x` });
    await sendRequest(context, draft.id);
    const tab = tabOf(draft.id);
    expect(tab.state).toBe("server-error");
    expect(tab.response?.statusCode).toBe(0);
    expect(useCollectionsStore.getState().status.text).toBe("Request failed before a response was received.");
    expect(issueCodes()).toEqual(["HTTP_EXECUTION_FAILED"]);
    expect(useCollectionsStore.getState().issues[0].detail).toMatch(/ECONNREFUSED/);
  });

  it("an unresolved variable with resolve-before-send on answers 400 without sending", async () => {
    const before = (await peer.log()).length;
    const draft = open({ url: "{{nohost}}/x", http: { options: { resolveVariablesBeforeSend: true } } });
    await sendRequest(context, draft.id);
    const tab = tabOf(draft.id);
    expect(tab.state).toBe("client-error");
    expect(tab.response?.statusCode).toBe(400);
    expect(JSON.parse(tab.response!.body)).toEqual({ error: "unresolved_variables", detail: "Missing variables: {{nohost}}" });
    expect(useCollectionsStore.getState().status.text).toBe("Request returned a client error.");
    expect(consoleMessages()).toContain("Request validation failed before send");
    expect(issueCodes()).toEqual(["MISSING_ENVIRONMENT_VARIABLE"]);
    expect(await peer.log()).toHaveLength(before);
  });

  it("an unsupported scheme raises HTTP_ and its code", async () => {
    const draft = open({ url: "ftp://example.test/x" });
    await sendRequest(context, draft.id);
    expect(issueCodes()).toEqual(["HTTP_UNSUPPORTED_SCHEME"]);
    expect(JSON.parse(tabOf(draft.id).response!.body).error).toBe("unsupported_scheme");
  });

  it("a failing pre-request script answers 400 and sends nothing", async () => {
    const before = (await peer.log()).length;
    const draft = open({ url: `${peer.url}/echo`, http: { scripts: { preRequest: 'throw new Error("x")', postResponse: "", packages: [], snippets: [] } } });
    await sendRequest(context, draft.id);
    const tab = tabOf(draft.id);
    expect(tab.response).toMatchObject({ statusCode: 400, status: "400 Pre-request script failed" });
    const body = JSON.parse(tab.response!.body) as { error: string; detail: string };
    expect(body.error).toBe("pre_request_script_failed");
    expect(body.detail).toContain("x");
    expect(useCollectionsStore.getState().status.text).toBe("Pre-request script failed.");
    expect(useCollectionsStore.getState().issues[0]).toMatchObject({ code: "PRE_REQUEST_SCRIPT_FAILED", numericCode: "1.6.1", message: "Fix the pre-request script before sending." });
    expect(useCollectionsStore.getState().console.find((c) => c.message === "Pre-request script failed")?.source).toBe("Runtime");
    expect(await peer.log()).toHaveLength(before);
  });

  it("keeps the scripts' globals, runs assertions with the values after the scripts and separates script tests", async () => {
    const draft = open({
      url: `${peer.url}/echo`,
      http: {
        scripts: {
          preRequest: 'pm.globals.set("mark", "before");',
          postResponse: 'pm.globals.set("mark", "after"); pm.environment.set("want", "200"); pm.test("is ok", () => pm.response.to.have.status(200));',
          packages: [],
          snippets: [],
        },
        assertions: [{ id: "a1", enabled: true, source: "status", property: "", operator: "equals", expected: "{{want}}" }],
      },
    });
    await sendRequest(context, draft.id);
    expect(useCollectionsStore.getState().scriptGlobals).toEqual({ mark: "after" });
    const tests = tabOf(draft.id).response!.tests;
    expect(tests).toEqual([
      { name: "is ok", passed: true, source: "script" },
      expect.objectContaining({ passed: true, source: "assertion", expected: "200", actual: "200" }),
    ]);
  });

  it("a failing post-response script raises its issue and keeps the answer", async () => {
    const draft = open({ url: `${peer.url}/echo`, http: { scripts: { preRequest: "", postResponse: "throw new Error('late')", packages: [], snippets: [] } } });
    await sendRequest(context, draft.id);
    expect(tabOf(draft.id)).toMatchObject({ state: "success", response: { statusCode: 200 } });
    expect(issueCodes()).toEqual(["POST_RESPONSE_SCRIPT_FAILED"]);
  });

  it("hands every answer to its listeners once, with its tests", async () => {
    const heard: Answered[] = [];
    const stop = onAnswered((a) => heard.push(a));
    try {
      const draft = open({ url: `${peer.url}/echo` });
      await sendRequest(context, draft.id);
      open({ url: "" });
      await sendRequest(context, useCollectionsStore.getState().activeRequestId!);
      expect(heard.map((a) => [a.draft.id, a.response.statusCode])).toEqual([[draft.id, 200]]);
    } finally {
      stop();
    }
  });

  it("sends the jar's cookie to the next request when the jar is on", async () => {
    setCookieJarEnabled("ws", true);
    const draft = open({ url: `${peer.url}/login` });
    await sendRequest(context, draft.id);
    expect(tabOf(draft.id).response?.statusCode).toBe(200);
    const home = (await seen("/home")).at(-1)!;
    expect(home.headers.cookie).toBe("sid=1");
  });
});

describe("the collection's contract and SOAP", () => {
  function withContract() {
    const made = makeContract(
      {
        openapi: "3.0.0",
        paths: { "/status/201": { get: { responses: { "200": { description: "ok", content: { "application/json": { schema: { type: "object" } } } } } } } },
      },
      "shop.yaml",
      0,
    );
    if (!("contract" in made)) throw new Error(made.error);
    context.client.setQueryData(queryKeys.collections("org", "ws"), [
      create(CollectionSchema, { id: "c1", name: "Shop", settingsJson: settingsWithContract("{}", made.contract) }),
    ]);
  }

  it("checks the answer against the contract: a failed contract test joins the tests", async () => {
    withContract();
    const draft = open({ url: `${peer.url}/status/201` });
    await sendRequest(context, draft.id);
    const tests = tabOf(draft.id).response!.tests;
    expect(tests).toHaveLength(1);
    expect(tests[0]).toMatchObject({ passed: false, source: "assertion" });
  });

  it("warns in the console for a request the contract does not describe", async () => {
    withContract();
    const draft = open({ url: `${peer.url}/status/404` });
    await sendRequest(context, draft.id);
    expect(tabOf(draft.id).response!.tests).toEqual([]);
    expect(useCollectionsStore.getState().console.some((c) => c.level === "warning" && c.message.startsWith("Contract:"))).toBe(true);
  });

  it("sends SOAP in its HTTP form and keeps the fault's answer", async () => {
    const draft = open({ protocol: "SOAP", url: `${peer.url}/soap-fault` });
    await sendRequest(context, draft.id);
    const tab = tabOf(draft.id);
    expect(tab.state).toBe("server-error");
    expect(tab.response!.sentRequest.method).toBe("POST");
    expect(tab.response!.body).toContain("<faultstring>Bad request</faultstring>");
    expect(consoleMessages()[0]).toMatch(/^Protocol: SOAP\. /);
  });
});

describe("streams, Stop and one send at a time", () => {
  it("shows events as they come and Stop keeps them, the send ending as stopped by the user", async () => {
    const draft = open({ url: `${peer.url}/ticks?every=150` });
    const sending = sendRequest(context, draft.id);
    await expect.poll(() => tabOf(draft.id).response?.sseEvents?.length ?? 0, { timeout: 5000 }).toBeGreaterThanOrEqual(2);
    expect(tabOf(draft.id)).toMatchObject({ state: "sending", streaming: true });
    // A second press while one runs is ignored.
    const other = open({ url: `${peer.url}/echo` });
    await sendRequest(context, other.id);
    expect(tabOf(other.id)).toBeUndefined();
    stopSend(draft.id);
    await sending;
    const tab = tabOf(draft.id);
    expect(tab.state).toBe("success");
    expect(tab.streaming).toBeFalsy();
    expect(tab.response?.streamStopped).toBe(true);
    expect(tab.response!.sseEvents!.length).toBeGreaterThanOrEqual(2);
    expect(tab.response!.sseEvents!.slice(0, 2).map((e) => [e.id, e.data])).toEqual([
      ["1", "tick 1"],
      ["2", "tick 2"],
    ]);
    expect(useCollectionsStore.getState().sendingId).toBeNull();
  });

  it("keeps each tab's answer and the previous one while the next send runs", async () => {
    const first = open({ url: `${peer.url}/status/201` });
    await sendRequest(context, first.id);
    const second = open({ url: `${peer.url}/status/404` });
    await sendRequest(context, second.id);
    expect(tabOf(first.id).response?.statusCode).toBe(201);
    expect(tabOf(second.id).response?.statusCode).toBe(404);
    let seenPrevious: number | undefined;
    sender = async (input, stream) => {
      seenPrevious = tabOf(first.id).previous?.statusCode;
      return nodeStreamSender(input, stream);
    };
    await sendRequest(context, first.id);
    expect(seenPrevious).toBe(201);
  });

  it("an unwired protocol raises UNSUPPORTED_REQUEST_PROTOCOL and switches to its body tab", async () => {
    const draft = open({ protocol: "Kafka", url: "" });
    await sendRequest(context, draft.id);
    expect(useCollectionsStore.getState().issues[0]).toMatchObject({ code: "UNSUPPORTED_REQUEST_PROTOCOL", severity: "warning", detail: "Kafka execution is not wired to the HTTP sender." });
    expect(useCollectionsStore.getState().activeTab).not.toBe("Params");
  });

  it("without the send permission nothing is sent", async () => {
    const before = (await peer.log()).length;
    setSession(sessionRecord({ organizationId: "org", permissions: ["quelvar:collections:write"] }));
    const draft = open({ url: `${peer.url}/echo` });
    await sendRequest(context, draft.id);
    expect(tabOf(draft.id)).toBeUndefined();
    expect(await peer.log()).toHaveLength(before);
  });
});

describe("the GraphQL flow", () => {
  it("POSTs the query with its headers and says so when the answer holds errors", async () => {
    // No Content-Type row of the user's: GraphQL's own type goes out.
    const draft = open({ protocol: "GraphQL", url: `${graphql.url}/errors`, body: "query Q { ping }", http: { headers: [] } });
    await sendRequest(context, draft.id);
    const tab = tabOf(draft.id);
    expect(tab.response?.status).toBe("200 OK · GraphQL errors");
    expect(useCollectionsStore.getState().status.text).toBe("GraphQL query finished with errors.");
    expect(issueCodes()).toContain("GRAPHQL_RESPONSE_ERRORS");
    const sent = tab.response!.sentRequest;
    expect(sent.method).toBe("POST");
    expect(sent.headers).toEqual(
      expect.arrayContaining([
        { name: "Content-Type", value: "application/json; charset=utf-8" },
        { name: "Accept", value: "application/graphql-response+json, application/json;q=0.9" },
      ]),
    );
    expect(JSON.parse((await graphql.log()).at(-1)!.body)).toEqual({ query: "query Q { ping }" });
  });

  it("refuses an operation name the query does not define, before sending", async () => {
    const before = (await graphql.log()).length;
    const draft = open({ protocol: "GraphQL", url: `${graphql.url}/graphql`, body: "query Q { ping }", graphql: { operationName: "Other" } });
    await sendRequest(context, draft.id);
    expect(tabOf(draft.id).response?.statusCode).toBe(400);
    expect(issueCodes()).toEqual(["GRAPHQL_OPERATION_NAME_INVALID"]);
    expect(await graphql.log()).toHaveLength(before);
  });
});
