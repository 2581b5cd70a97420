// The comparison procedure with the real server road over Connect's in-memory router and a
// scripted local road: the order of the runs, the confirmation, failures, and the codes note.
import { describe, expect, it } from "vitest";
import { Code, ConnectError, createClient, createRouterTransport, type ServiceImpl } from "@connectrpc/connect";
import { QuelvarService } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { sendServer } from "../roads/server";
import type { SendInput, SendResult, Senders } from "../roads/types";
import { compareRoads } from "./compare";

type Impl = Partial<ServiceImpl<typeof QuelvarService>>;

const input = (method = "GET"): SendInput => ({
  method,
  url: "http://127.0.0.1:9/x",
  headers: [{ name: "Cookie", value: "sid=1" }],
  body: new TextEncoder().encode("shown"),
  timeoutMs: 0,
  disableRedirects: false,
  skipTlsVerification: false,
});
const shown = (sentVia: SendResult["sentVia"] = "local", statusCode = 200): SendResult => ({
  body: new Uint8Array(),
  durationMs: 10,
  headers: [],
  status: "",
  statusCode,
  truncated: false,
  sentVia,
});

function table(serverImpl: Impl, localCodes: number[] = [200]) {
  const order: string[] = [];
  const client = createClient(QuelvarService, createRouterTransport(({ service }) => service(QuelvarService, serverImpl)));
  let n = 0;
  const local = async (i: SendInput) => {
    order.push(`local ${i.method} ${new TextDecoder().decode(i.body)}`);
    return { ...shown("local", localCodes[n++ % localCodes.length]), durationMs: 50 };
  };
  const senders: Senders = {
    local,
    desktop: local,
    extension: local,
    server: (i) => (order.push(`server ${i.method}`), sendServer(i, undefined, client)),
  };
  return { order, senders };
}

const answering = (durationMs: number, statusCode = 200): Impl => ({
  executeHttpRequest: () => ({ statusCode, status: `${statusCode}`, durationMs: BigInt(durationMs) }),
});

function options(senders: Senders, patch: Partial<Parameters<typeof compareRoads>[2]> = {}) {
  const asked: string[] = [];
  return {
    asked,
    options: {
      runs: 3,
      senders,
      bestLocalRoad: async () => "desktop" as const,
      confirm: async (message: string) => (asked.push(message), true),
      ...patch,
    },
  };
}

describe("compareRoads", () => {
  it("runs the local road first, then the server, and gives the table and the verdict", async () => {
    const { order, senders } = table(answering(300));
    const { asked, options: o } = options(senders);
    const outcome = await compareRoads(input(), shown(), o);
    expect(order).toEqual(["local GET shown", "local GET shown", "local GET shown", "server GET", "server GET", "server GET"]);
    expect(asked).toEqual([]);
    expect(outcome.table[0]).toMatchObject({ key: "total", local: { median: 50 }, server: { median: 300 } });
    expect(outcome.verdict).toBe("This computer is 250 ms faster than the Quelvar server (median): the difference is the network path, not the API.");
    expect(outcome.failure).toBe("");
  });

  it.each(["POST", "patch", "DELETE", "PUT"])("%s asks first, naming twice the runs", async (method) => {
    const { order, senders } = table(answering(10));
    const { asked, options: o } = options(senders, { runs: 5 });
    await compareRoads(input(method), shown(), o);
    expect(asked).toEqual([`Send this ${method.toUpperCase()} 10 times (it may change data)`]);
    expect(order).toHaveLength(10);
  });

  it.each(["GET", "head", "OPTIONS"])("%s goes without asking", async (method) => {
    const { senders } = table(answering(10));
    const { asked, options: o } = options(senders);
    await compareRoads(input(method), shown(), o);
    expect(asked).toEqual([]);
  });

  it("a No sends nothing", async () => {
    const { order, senders } = table(answering(10));
    const outcome = await compareRoads(input("POST"), shown(), options(senders, { confirm: async () => false }).options);
    expect(outcome.declined).toBe(true);
    expect(order).toEqual([]);
  });

  it("a server failure stops the server runs with its text", async () => {
    let calls = 0;
    const { senders } = table({
      executeHttpRequest: () => {
        calls += 1;
        throw new ConnectError("boom", Code.Internal);
      },
    });
    const outcome = await compareRoads(input(), shown(), options(senders).options);
    expect(calls).toBe(1);
    expect(outcome.failure).toBe("The Quelvar server could not send it: boom");
    expect(outcome.local).toHaveLength(3);
    expect(outcome.verdict).toBe("");
  });

  it("a local failure stops everything and shows the road's text unchanged", async () => {
    const { order, senders } = table(answering(10));
    senders.local = async () => {
      throw "The request timed out";
    };
    const outcome = await compareRoads(input(), shown(), options(senders).options);
    expect(outcome.failure).toBe("The request timed out");
    expect(order).toEqual([]);
  });

  it("runs that got other codes than the shown send add a note, codes ascending", async () => {
    const { senders } = table(answering(55, 503), [200, 429]);
    const outcome = await compareRoads(input(), shown("local", 200), options(senders).options);
    expect(outcome.verdict).toBe(
      "This computer and the Quelvar server take about the same time: the API itself sets the pace. Note: the runs got HTTP 200, 429, 503, your send got 200.",
    );
  });

  it("a result shown from the server compares with the best local road, or says nothing local can", async () => {
    const { order, senders } = table(answering(10));
    const agent = await compareRoads(input(), shown("server"), options(senders).options);
    expect(agent.localRoad).toBe("desktop");
    expect(agent.verdict).toMatch(/^The Quelvar server is 40 ms faster than the Desktop Agent/);
    order.length = 0;
    const none = await compareRoads(input(), shown("server"), options(senders, { bestLocalRoad: async () => undefined }).options);
    expect(none.verdict).toBe(
      'Nothing on this computer can send it: open Quelvar Desktop, run "npx @quelvar/cli agent", or install the browser extension to compare.',
    );
    expect(order).toEqual([]);
  });

  it("an abort stops the runs where they are", async () => {
    const controller = new AbortController();
    const { order, senders } = table(answering(10));
    const local = senders.local;
    senders.local = async (i) => {
      const r = await local(i);
      controller.abort();
      return r;
    };
    await compareRoads(input(), shown(), options(senders, { signal: controller.signal }).options);
    expect(order).toEqual(["local GET shown"]);
  });
});
