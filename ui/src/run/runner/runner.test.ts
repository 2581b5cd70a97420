// The runner: iterations, delays, stops, jumps and data rows over stand-in entries with a waiting
// clock that only records, then whole collection runs through the real step, the real script
// engine and the recording request peer; and the tree order of odd trees.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { nodeSender, startScriptedPeer, type ScriptedPeer } from "../../test/peers";
import { createScriptSandbox, type ScriptSandbox } from "../scripts";
import { inProcessConnection } from "../scripts/testing/inProcess";
import { emptyResult } from "../step/runOne";
import { postResponse, preRequest, recordingWait, storedCollection, storedRequest, type RequestSpec } from "../step/testing";
import type { RunState, RunStatus, StepOutcome } from "../step/types";
import { cutDelay, cutIterations, runCollection, runList, treeOrder, runTarget } from ".";

interface Entry {
  name: string;
  status?: RunStatus;
  jump?: string | null;
  cleanup?: boolean;
  setup?: boolean;
}

function listRun(entries: Entry[], options: Parameters<typeof runList>[0]["options"] = {}, extra: Partial<Parameters<typeof runList<Entry>>[0]> = {}) {
  const { wait, waits } = recordingWait();
  const ran: string[] = [];
  const states: RunState[] = [];
  const spec = {
    entries,
    options,
    wait,
    nameOf: (e: Entry) => e.name,
    run: async (entry: Entry, state: RunState, info: { iteration: number; iterationCount: number }): Promise<StepOutcome> => {
      ran.push(`${entry.name}@${info.iteration}/${info.iterationCount}`);
      states.push(state);
      const result = { ...emptyResult({ request: storedRequest({ name: entry.name }), collection: storedCollection(), folders: [] }, "GET"), status: entry.status ?? "passed" };
      const next: RunState = { globals: { seen: `${state.globals.seen ?? ""}${entry.name}` }, scriptVariables: {} };
      if (entry.jump !== undefined) next.nextRequest = entry.jump;
      return { result, state: next };
    },
    ...extra,
  };
  return { spec, waits, ran, states };
}

describe("runList", () => {
  it.each([
    ["abc", 1],
    [0, 1],
    [101, 100],
    [2.7, 2],
    [undefined, 1],
    ["7", 7],
  ])("iterations %j are cut to %i", (value, expected) => expect(cutIterations(value)).toBe(expected));

  it.each([
    [-5, 0],
    [70000, 60000],
    ["x", 0],
    [250, 250],
  ])("delay %j is cut to %i", (value, expected) => expect(cutDelay(value)).toBe(expected));

  it("3 iterations over 2 entries wait the delay before 5 of the 6, each iteration from a fresh state", async () => {
    const { spec, waits, ran, states } = listRun([{ name: "A" }, { name: "B" }], { iterations: 3, delayMs: 500 });
    const summary = await runList(spec);
    expect(waits).toEqual([500, 500, 500, 500, 500]);
    expect(ran).toEqual(["A@0/3", "B@0/3", "A@1/3", "B@1/3", "A@2/3", "B@2/3"]);
    expect(states.map((s) => s.globals.seen ?? "")).toEqual(["", "A", "", "A", "", "A"]);
    expect(summary.results.map((r) => r.iteration)).toEqual([1, 1, 2, 2, 3, 3]);
    expect(summary).toMatchObject({ iterations: 3, total: 6, passed: 6, stoppedEarly: false });
  });

  it("stop-on-failure stops after the first result that did not pass and counts only what ran", async () => {
    const { spec, ran } = listRun([{ name: "A" }, { name: "B", status: "error" }, { name: "C" }], { iterations: 2, stopOnFailure: true });
    const summary = await runList(spec);
    expect(ran).toEqual(["A@0/2", "B@0/2"]);
    expect(summary).toMatchObject({ total: 2, passed: 1, errors: 1, stoppedEarly: true });
  });

  it("a stop rule lets cleanup entries through, then the run stops", async () => {
    const entries = [{ name: "setup", setup: true, status: "failed" as const }, { name: "test" }, { name: "cleanup", cleanup: true }];
    const { spec, ran } = listRun(entries, { iterations: 2 }, { stopsAfter: (r, e) => e.setup === true && r.status !== "passed", runsAfterStop: (e) => e.cleanup === true });
    const summary = await runList(spec);
    expect(ran).toEqual(["setup@0/2", "cleanup@0/2"]);
    expect(summary.stoppedEarly).toBe(true);
  });

  it.each([
    ["null ends the iteration", [{ name: "A", jump: null }, { name: "B" }], ["A", "A"]],
    ["an unknown name ends the iteration", [{ name: "A", jump: "Z" }, { name: "B" }], ["A", "A"]],
    ["a name jumps back and on", [{ name: "A" }, { name: "B", jump: "D" }, { name: "C" }, { name: "D" }], ["A", "B", "D", "A", "B", "D"]],
  ])("jump: %s", async (_, entries, expected) => {
    const { spec, ran } = listRun(entries as Entry[], { iterations: 2 });
    await runList(spec);
    expect(ran.map((r) => r.split("@")[0])).toEqual(expected);
  });

  it("a loop of jumps ends after 1000 jumps and the next iteration runs", async () => {
    const { spec, ran } = listRun([{ name: "A", jump: "A" }, { name: "B" }], { iterations: 2 });
    const summary = await runList(spec);
    expect(ran.filter((r) => r === "A@0/2")).toHaveLength(1001);
    expect(ran.filter((r) => r.startsWith("B"))).toEqual([]);
    expect(summary).toMatchObject({ total: 2002, stoppedEarly: false });
  });

  it("a cancel during the delay stops the run early", async () => {
    const stop = new AbortController();
    const { spec, ran } = listRun([{ name: "A" }, { name: "B" }], { iterations: 3, delayMs: 1000 }, { signal: stop.signal, wait: async () => stop.abort() });
    const summary = await runList(spec);
    expect(ran).toEqual(["A@0/3"]);
    expect(summary).toMatchObject({ total: 1, stoppedEarly: true });
  });

  it("data rows: one iteration per row whatever the iteration count, the delay before every row but the first", async () => {
    const { spec, ran, waits } = listRun([{ name: "A" }], { iterations: 5, delayMs: 100 });
    const summary = await runList(spec, [{ id: "1" }, { id: "2" }, { id: "3" }]);
    expect(ran).toEqual(["A@0/3", "A@1/3", "A@2/3"]);
    expect(waits).toEqual([100, 100]);
    expect(summary.iterations).toBe(3);
    expect(summary.results.map((r) => r.iteration)).toEqual([1, 2, 3]);
  });
});

describe("treeOrder", () => {
  const folder = (id: string, parentId: string, name: string, sortOrder = 0) => ({ id, parentId, name, sortOrder });
  const request = (name: string, folderId: string, sortOrder = 0, protocol: unknown = 1) => ({ id: name, name, folderId, sortOrder, protocol });

  it("subfolders before a folder's own requests, top-level folders before top-level requests, sort order then name", () => {
    const folders = [folder("b", "", "B", 1), folder("a", "", "A", 1), folder("a1", "a", "A1"), folder("z", "", "Z", 0)];
    const requests = [request("top", ""), request("a-2", "a", 2), request("a-1", "a", 1), request("a1-x", "a1"), request("b-x", "b"), request("z-x", "z"), request("ws", "", 0, 4)];
    const { runs, skipped } = treeOrder(folders, requests);
    expect(runs.map((r) => r.name)).toEqual(["z-x", "a1-x", "a-1", "a-2", "b-x", "top"]);
    expect(skipped.map((r) => r.name)).toEqual(["ws"]);
    expect(treeOrder(folders, requests, "a").runs.map((r) => r.name)).toEqual(["a1-x", "a-1", "a-2"]);
  });

  it("a self-parent is ignored, an unknown parent counts as top level, a cycle is walked once", () => {
    const folders = [folder("self", "self", "Self"), folder("lost", "gone", "Lost"), folder("c1", "c2", "C1"), folder("c2", "c1", "C2")];
    const requests = [request("in-self", "self"), request("in-lost", "lost"), request("in-c1", "c1"), request("in-c2", "c2")];
    const names = treeOrder(folders, requests).runs.map((r) => r.name);
    expect(names.filter((n) => n === "in-c1")).toHaveLength(1);
    expect(names).toContain("in-lost");
    expect(names.slice(0, 1)).toEqual(["in-lost"]);
    expect(new Set(names)).toEqual(new Set(["in-self", "in-lost", "in-c1", "in-c2"]));
  });

  it("the target is the collection and the folder path, at most 32 levels up", () => {
    const deep = Array.from({ length: 40 }, (_, i) => folder(`f${i}`, i === 0 ? "" : `f${i - 1}`, `F${i}`));
    expect(runTarget("Shop", [folder("a", "", "A"), folder("b", "a", "B")], "b")).toBe("Shop/A/B");
    expect(runTarget("Shop", deep, "f39").split("/")).toHaveLength(33);
    expect(runTarget("Shop", [], undefined)).toBe("Shop");
  });
});

describe("runCollection against the request peer", () => {
  let peer: ScriptedPeer<{ url: string; headers: Record<string, string> }>;
  let sandbox: ScriptSandbox;
  beforeAll(async () => {
    [peer, sandbox] = await Promise.all([startScriptedPeer<{ url: string; headers: Record<string, string> }>("request_peer.mjs"), inProcessConnection().then((connection) => createScriptSandbox({ connection }))]);
  });
  afterAll(async () => {
    sandbox.dispose();
    await peer.stop();
  });

  const collectionRun = (specs: RequestSpec[], options = {}, dataRows?: Record<string, string>[]) => {
    const { wait, waits } = recordingWait();
    const requests = specs.map((spec, i) => ({ ...storedRequest(spec), sortOrder: i }));
    const run = runCollection({ collection: storedCollection(), folders: [], requests, options, dataRows, tools: { send: nodeSender, sandbox, judge: null, wait } });
    return { run, waits };
  };
  const asked = async (tag: string) => (await peer.log()).filter((e) => e.url.includes(tag)).length;

  it("setNextRequest(null) in A means B never runs", async () => {
    const { run } = collectionRun([
      { name: "A", url: `${peer.url}/echo?t=null-a`, http: { scripts: postResponse("pm.execution.setNextRequest(null)") } },
      { name: "B", url: `${peer.url}/echo?t=null-b` },
    ]);
    const summary = await run;
    expect(summary.results.map((r) => r.name)).toEqual(["A"]);
    expect(await asked("t=null-b")).toBe(0);
  });

  // The 1000-jump limit itself is counted in runList above, without a thousand engine phases.
  it("a script's jump by name goes back to A twice, then on to C past B, with the globals carried", async () => {
    const { run } = collectionRun([
      { name: "A", url: `${peer.url}/echo?t=jump-a`, http: { scripts: preRequest('const n = Number(pm.globals.get("n") || 0) + 1; pm.globals.set("n", String(n)); pm.execution.setNextRequest(n < 3 ? "A" : "C")') } },
      { name: "B", url: `${peer.url}/echo?t=jump-b` },
      { name: "C", url: `${peer.url}/echo?t=jump-c` },
    ]);
    const summary = await run;
    expect(summary.results.map((r) => r.name)).toEqual(["A", "A", "A", "C"]);
    expect(summary).toMatchObject({ total: 4, stoppedEarly: false, passed: 4, target: "Shop", environment: "none" });
    expect(await asked("t=jump-b")).toBe(0);
  });

  it("3 data rows run 3 iterations; iterationData gives each row's text", async () => {
    const { run, waits } = collectionRun(
      [{ name: "R", url: `${peer.url}/echo?t=rows-{{id}}`, http: { scripts: postResponse('pm.test("id " + pm.iterationData.get("id"), () => {})') } }],
      { iterations: 5, delayMs: 500 },
      [{ id: "7" }, { id: "8" }, { id: "9" }],
    );
    const summary = await run;
    expect(summary.results.map((r) => [r.iteration, r.tests.map((t) => t.name)])).toEqual([
      [1, ["id 7"]],
      [2, ["id 8"]],
      [3, ["id 9"]],
    ]);
    expect(waits).toEqual([500, 500]);
    expect(await asked("t=rows-")).toBe(3);
  });

  it("3 iterations with delay 500 over 2 requests make 6 requests and 5 waits", async () => {
    const { run, waits } = collectionRun([{ url: `${peer.url}/echo?t=it-a` }, { url: `${peer.url}/echo?t=it-b` }], { iterations: 3, delayMs: 500 });
    const summary = await run;
    expect(summary.total).toBe(6);
    expect(waits).toEqual([500, 500, 500, 500, 500]);
    expect((await asked("t=it-a")) + (await asked("t=it-b"))).toBe(6);
  });

  it("variables a script sets reach the next request of the same iteration only", async () => {
    const { run } = collectionRun(
      [
        { name: "set", url: `${peer.url}/echo?t=carry-set`, http: { scripts: preRequest('pm.variables.set("v", (pm.variables.get("v") || "") + "x")') } },
        { name: "use", url: `${peer.url}/echo?t=carry-use-{{v}}` },
      ],
      { iterations: 2 },
    );
    const summary = await run;
    expect(summary.results.filter((r) => r.name === "use").map((r) => r.url.split("carry-use-")[1])).toEqual(["x", "x"]);
  });
});
