// The live stream: its address, the reconnect backoff and its reset on open, the messages it
// takes or ignores, and the hook's one socket per selected printer, against a scripted WebSocket.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, renderHook } from "@testing-library/react";
import { createElement, type ReactNode } from "react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { create } from "@bufbuild/protobuf";
import { PrinterSchema, type Printer } from "../gen/movrane/printers/v1/printers_pb.js";
import { setSession, signOut } from "../server/auth/store";
import { sessionRecord } from "../test/session";
import { liveStreamUrl, openLiveStream, useLiveStream, type LiveStreamHandlers } from "./liveStream";
import { usePrinterMessage } from "./messages";
import { printersKey } from "./queries";
import { reloadPrinterSettings, usePrinterSettings } from "./settings";

class ScriptedSocket {
  static made: ScriptedSocket[] = [];
  onopen: ((event: Event) => void) | null = null;
  onmessage: ((event: MessageEvent) => void) | null = null;
  onclose: ((event: CloseEvent) => void) | null = null;
  closed = false;
  constructor(readonly url: string) {
    ScriptedSocket.made.push(this);
  }
  static get open(): ScriptedSocket[] {
    return ScriptedSocket.made.filter((s) => !s.closed);
  }
  static last(): ScriptedSocket {
    return ScriptedSocket.made[ScriptedSocket.made.length - 1];
  }
  accept() {
    this.onopen?.(new Event("open"));
  }
  send(data: unknown) {
    this.onmessage?.({ data: typeof data === "string" ? data : JSON.stringify(data) } as MessageEvent);
  }
  /** The server refuses or drops it: the page sees a close it did not ask for. */
  drop() {
    this.closed = true;
    this.onclose?.({} as CloseEvent);
  }
  close() {
    this.closed = true;
  }
}

beforeEach(() => {
  ScriptedSocket.made = [];
  vi.useFakeTimers();
  vi.stubGlobal("WebSocket", ScriptedSocket);
  localStorage.clear();
  reloadPrinterSettings();
  usePrinterMessage.getState().clear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  signOut();
});

describe("liveStreamUrl", () => {
  const query = { organizationId: "org-demo", workspaceId: "0b9c3a52-6f1d-4c37-9d0e-2f6a8b1c4d5e", printerId: "p 1", intervalMs: 10_000, accessToken: "" };
  it.each<[string, Partial<typeof query>, string]>([
    ["https://api.quelvar.example", { accessToken: "tok" }, "wss://api.quelvar.example/printers/v1/live?organizationId=org-demo&workspaceId=0b9c3a52-6f1d-4c37-9d0e-2f6a8b1c4d5e&printerId=p+1&intervalMs=10000&access_token=tok"],
    ["http://127.0.0.1:4000/api", { accessToken: "a+b/c=" }, "ws://127.0.0.1:4000/api/printers/v1/live?organizationId=org-demo&workspaceId=0b9c3a52-6f1d-4c37-9d0e-2f6a8b1c4d5e&printerId=p+1&intervalMs=10000&access_token=a%2Bb%2Fc%3D"],
    ["https://srv.example/base/", { intervalMs: 50 }, "wss://srv.example/base/printers/v1/live?organizationId=org-demo&workspaceId=0b9c3a52-6f1d-4c37-9d0e-2f6a8b1c4d5e&printerId=p+1&intervalMs=500"],
    ["http://localhost:8080", { intervalMs: 500_000 }, "ws://localhost:8080/printers/v1/live?organizationId=org-demo&workspaceId=0b9c3a52-6f1d-4c37-9d0e-2f6a8b1c4d5e&printerId=p+1&intervalMs=120000"],
  ])("%s %o", (base, change, url) => {
    const built = liveStreamUrl(base, { ...query, ...change });
    expect(built).toBe(url);
    if (change.accessToken) expect(new URL(built).searchParams.get("access_token")).toBe(change.accessToken);
  });
});

function handlers(): LiveStreamHandlers & { runtimes: [string, number][]; errors: string[]; states: boolean[] } {
  const runtimes: [string, number][] = [];
  const errors: string[] = [];
  const states: boolean[] = [];
  return {
    runtimes,
    errors,
    states,
    url: () => "ws://127.0.0.1:1/api/printers/v1/live",
    onRuntime: (id, runtime) => runtimes.push([id, runtime.hotendTempC]),
    onError: (text) => errors.push(text),
    onConnected: (connected) => states.push(connected),
  };
}

/** How long after the last socket failed the next one is made. */
function waitBeforeNext(): number {
  const before = ScriptedSocket.made.length;
  let waited = 0;
  while (ScriptedSocket.made.length === before) {
    vi.advanceTimersByTime(500);
    waited += 500;
    if (waited > 60_000) throw new Error("no reconnect");
  }
  return waited;
}

describe("openLiveStream", () => {
  it("waits 1, 2, 4, 8 and then 10 seconds between refused attempts, and 1 second again after an open", () => {
    const stream = openLiveStream(handlers());
    const waits: number[] = [];
    for (let i = 0; i < 6; i += 1) {
      ScriptedSocket.last().drop();
      waits.push(waitBeforeNext());
    }
    expect(waits).toEqual([1000, 2000, 4000, 8000, 10000, 10000]);
    ScriptedSocket.last().accept();
    ScriptedSocket.last().drop();
    expect(waitBeforeNext()).toBe(1000);
    ScriptedSocket.last().drop();
    expect(waitBeforeNext()).toBe(2000);
    expect(ScriptedSocket.open).toHaveLength(1);
    stream.close();
    expect(ScriptedSocket.open).toHaveLength(0);
  });

  it("takes runtimes, shows an error once until it changes, and ignores what it cannot read", () => {
    const h = handlers();
    openLiveStream(h);
    const socket = ScriptedSocket.last();
    socket.accept();
    for (const text of ["not json", "42", "[1]", '{"runtime":{"hotendTempC":1}}', '{"printerId":"","runtime":{}}', '{"printerId":7}']) socket.send(text);
    socket.send({ printerId: "p1", runtime: { hotendTempC: 215.4 } });
    socket.send({ printerId: "p1" });
    for (let i = 0; i < 3; i += 1) socket.send({ type: "error", error: "Printer is not reachable." });
    socket.send({ printerId: "p1", runtime: { hotendTempC: 100 } });
    socket.send({ type: "error", error: "Printer is not reachable." });
    socket.send({ type: "error", error: "Printer went away." });
    expect(h.runtimes).toEqual([["p1", 215.4], ["p1", 0], ["p1", 100]]);
    expect(h.errors).toEqual(["Printer is not reachable.", "Printer went away."]);
    expect(h.states).toEqual([true]);
    expect(socket.closed).toBe(false);
  });

  it("keeps retrying when the socket cannot even be made, without passing the error on", () => {
    let attempts = 0;
    vi.stubGlobal(
      "WebSocket",
      class {
        constructor(url: string) {
          attempts += 1;
          throw new SyntaxError(`The URL '${url}' is invalid.`);
        }
      },
    );
    const h = handlers();
    const stream = openLiveStream(h);
    vi.advanceTimersByTime(1000 + 2000);
    expect(attempts).toBe(3);
    expect(h.errors).toEqual([]);
    stream.close();
    vi.advanceTimersByTime(60_000);
    expect(attempts).toBe(3);
  });
});

describe("useLiveStream", () => {
  const scope = { organizationId: "org", workspaceId: "0b9c3a52-6f1d-4c37-9d0e-2f6a8b1c4d5e" };
  let queryClient: QueryClient;
  const printer = (id: string): Printer => create(PrinterSchema, { id, name: id });

  function mount(printerId: string | null) {
    queryClient = new QueryClient();
    queryClient.setQueryData(printersKey(scope), [printer("p1"), printer("p2")]);
    const wrapper = ({ children }: { children: ReactNode }) => createElement(QueryClientProvider, { client: queryClient }, children);
    return renderHook(({ id }: { id: string | null }) => useLiveStream(scope, id), { wrapper, initialProps: { id: printerId } });
  }

  it("opens at the server's address with the session's token and merges runtimes into the cached list", () => {
    setSession(sessionRecord({ accessToken: "session-token" }));
    const hook = mount("p1");
    expect(ScriptedSocket.made).toHaveLength(1);
    const url = new URL(ScriptedSocket.last().url);
    expect(url.pathname.endsWith("/printers/v1/live")).toBe(true);
    expect(url.protocol).toMatch(/^wss?:$/);
    expect([url.searchParams.get("printerId"), url.searchParams.get("intervalMs"), url.searchParams.get("access_token")]).toEqual(["p1", "10000", "session-token"]);
    act(() => ScriptedSocket.last().accept());
    expect(hook.result.current).toBe(true);
    act(() => ScriptedSocket.last().send({ printerId: "p2", runtime: { hotendTempC: 215.4, fileName: "cube.gcode", fileSizeBytes: "9007199254740993" } }));
    const [p1, p2] = queryClient.getQueryData<Printer[]>(printersKey(scope))!;
    expect(p1.runtime).toBeUndefined();
    expect([p2.runtime?.hotendTempC, p2.runtime?.fileName, p2.runtime?.fileSizeBytes]).toEqual([215.4, "cube.gcode", 9007199254740993n]);
    act(() => ScriptedSocket.last().send({ type: "error", error: "Printer is not reachable." }));
    expect(usePrinterMessage.getState().message?.text).toBe("Live printer stream: Printer is not reachable.");
    hook.unmount();
  });

  it("does not reconnect after unmount", () => {
    const hook = mount("p1");
    const socket = ScriptedSocket.last();
    hook.unmount();
    expect(socket.closed).toBe(true);
    socket.onclose?.({} as CloseEvent);
    vi.advanceTimersByTime(60_000);
    expect(ScriptedSocket.made).toHaveLength(1);
  });

  it("moves to the new printer with one socket, and the old one's pending retry never fires", () => {
    const hook = mount("p1");
    act(() => ScriptedSocket.last().drop());
    hook.rerender({ id: "p2" });
    expect(ScriptedSocket.open.map((s) => new URL(s.url).searchParams.get("printerId"))).toEqual(["p2"]);
    vi.advanceTimersByTime(60_000);
    expect(ScriptedSocket.made).toHaveLength(2);
    hook.rerender({ id: null });
    expect(ScriptedSocket.open).toHaveLength(0);
    vi.advanceTimersByTime(60_000);
    expect(ScriptedSocket.made).toHaveLength(2);
  });

  it("closes when the setting is turned off and opens none while it is off", () => {
    const hook = mount("p1");
    act(() => ScriptedSocket.last().accept());
    act(() => usePrinterSettings.getState().setLiveStream(false));
    expect(hook.result.current).toBe(false);
    expect(ScriptedSocket.open).toHaveLength(0);
    vi.advanceTimersByTime(60_000);
    hook.rerender({ id: "p2" });
    expect(ScriptedSocket.made).toHaveLength(1);
  });
});
