// The local copies' keys and readers: per-workspace keys, unreadable values as absent, and the
// one-shot request from another workspace to open a flow.
import { beforeEach, describe, expect, it } from "vitest";
import { newNode } from "./factory";
import {
  readActiveFlowId,
  readDeletedIds,
  readDirtyIds,
  readPins,
  readRunResultOpenMode,
  readStoredFlows,
  storageKeys,
  takeOpenInBuilder,
  workspaceKey,
} from "./storage";

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

describe("keys", () => {
  it.each([
    ["org-1", "ws-1", "org-1:ws-1"],
    ["", "ws-1", "local-org:ws-1"],
    ["org-1", "", "org-1:workspace-none"],
    ["", "", "local-org:workspace-none"],
  ])("%s and %s make the workspace key %s", (org, ws, key) => {
    expect(workspaceKey(org, ws)).toBe(key);
  });

  it("keeps every list under its workspace", () => {
    const w = "org-1:ws-1";
    expect([storageKeys.flows(w), storageKeys.activeFlowId(w), storageKeys.dirtyFlowIds(w), storageKeys.deletedFlowIds(w), storageKeys.pins(w, "f"), storageKeys.breakpoints(w, "f")]).toEqual([
      "quelvar.flows.userFlows.v1:org-1:ws-1",
      "quelvar.flows.activeFlowId.v1:org-1:ws-1",
      "quelvar.flows.dirtyFlowIds.v1:org-1:ws-1",
      "quelvar.flows.deletedFlowIds.v1:org-1:ws-1",
      "quelvar.flows.pins.v1:org-1:ws-1:f",
      "quelvar.flows.breakpoints.v1:org-1:ws-1:f",
    ]);
  });
});

describe("readers", () => {
  const w = "org-1:ws-1";
  it.each(["not json", '{"a":1}', "null", "42"])("read %s as no flows and no ids", (text) => {
    for (const key of [storageKeys.flows(w), storageKeys.dirtyFlowIds(w), storageKeys.deletedFlowIds(w), storageKeys.pins(w, "f")]) localStorage.setItem(key, text);
    expect([readStoredFlows(w), readDirtyIds(w), readDeletedIds(w)]).toEqual([[], [], []]);
    expect(readPins(w, "f")).toEqual({});
  });

  it("reads the flows kept, skipping entries that are no flow, and the lists without repeats", () => {
    const node = newNode("request-http", { x: 1, y: 2 })!;
    localStorage.setItem(storageKeys.flows(w), JSON.stringify([{ id: "flow:1", name: "One", nodes: [node] }, 7, null]));
    localStorage.setItem(storageKeys.dirtyFlowIds(w), JSON.stringify(["flow:1", 3, "flow:1", ""]));
    localStorage.setItem(storageKeys.pins(w, "f"), JSON.stringify({ a: '{"ok":true}', b: 4 }));
    const [flow] = readStoredFlows(w);
    expect([flow.id, flow.name, flow.nodes[0].id, flow.nodes[0].x]).toEqual(["flow:1", "One", node.id, 1]);
    expect(readDirtyIds(w)).toEqual(["flow:1"]);
    expect(readPins(w, "f")).toEqual({ a: '{"ok":true}' });
    // Another workspace's lists are its own.
    expect(readStoredFlows("org-1:ws-2")).toEqual([]);
  });

  it.each([
    [null, null],
    ["   ", null],
    ["flow:7", "flow:7"],
  ])("reads the active flow %j as %j", (stored, id) => {
    if (stored !== null) localStorage.setItem(storageKeys.activeFlowId(w), stored);
    expect(readActiveFlowId(w)).toBe(id);
  });

  it.each([
    ["auto", "auto"],
    ["errors", "errors"],
    ["manual", "manual"],
    ["always", "manual"],
    [null, "manual"],
  ])("reads the run result mode %j as %s", (stored, mode) => {
    if (stored !== null) localStorage.setItem(storageKeys.runResultOpenMode, stored);
    expect(readRunResultOpenMode()).toBe(mode);
  });
});

describe("takeOpenInBuilder", () => {
  it("gives the flow once when the workspace matches", () => {
    sessionStorage.setItem(storageKeys.openInBuilder, "org-1:ws-1|5d1a2c3e-7f40-4b8a-9c61-2e0f4a7b8d93");
    expect(takeOpenInBuilder("org-1:ws-1")).toBe("5d1a2c3e-7f40-4b8a-9c61-2e0f4a7b8d93");
    expect(takeOpenInBuilder("org-1:ws-1")).toBeNull();
  });

  it("removes a request for another workspace without using it", () => {
    sessionStorage.setItem(storageKeys.openInBuilder, "org-1:ws-2|flow-x");
    expect(takeOpenInBuilder("org-1:ws-1")).toBeNull();
    expect(sessionStorage.getItem(storageKeys.openInBuilder)).toBeNull();
  });
});
