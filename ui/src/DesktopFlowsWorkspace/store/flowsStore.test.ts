// The flows store against the page's real storage: the local copies after each operation, the
// workspace switch that writes nothing, relabelling, and the notice when the browser refuses.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { storageKeys } from "../model/storage";
import { addGroup, addNode, moveNode } from "../editor/editing";
import { useFlowsStore } from "./flowsStore";

const ws = "org-1:9b2f6c1e-0a4d-4c8e-9f3b-2d7a5e6c8b10";
const other = "org-1:3c1d2b4a-5e6f-4a7b-8c9d-0e1f2a3b4c5d";
const stored = (key: string): unknown => JSON.parse(localStorage.getItem(key) ?? "null");
const serverId = "5f0c3e1a-2b4d-4e6f-8a9b-0c1d2e3f4a5b";
const store = () => useFlowsStore.getState();

beforeEach(() => {
  localStorage.clear();
  useFlowsStore.setState({ workspace: null, flows: [], activeFlowId: null, dirtyIds: [], deletedIds: [], storageRefused: false, storageNoticeSeen: false });
  store().switchWorkspace(ws);
});
afterEach(() => vi.restoreAllMocks());

describe("local copies", () => {
  it("keeps every list under the workspace's keys as it changes", () => {
    const first = store().create();
    const second = store().create();
    expect([first.name, second.name]).toEqual(["Untitled Flow 1", "Untitled Flow 2"]);
    expect((stored(storageKeys.flows(ws)) as Array<{ id: string }>).map((f) => f.id)).toEqual([first.id, second.id]);
    expect(localStorage.getItem(storageKeys.activeFlowId(ws))).toBe(second.id);
    expect(stored(storageKeys.dirtyFlowIds(ws))).toEqual([first.id, second.id]);

    store().update(first.id, (f) => ({ ...f, name: "Renamed" }));
    expect((stored(storageKeys.flows(ws)) as Array<{ name: string }>)[0]!.name).toBe("Renamed");

    store().setStatus(first.id, "published");
    const saved = (stored(storageKeys.flows(ws)) as Array<{ status: string; publishedLabel: string }>)[0]!;
    expect([saved.status, saved.publishedLabel]).toEqual(["published", "Published"]);

    store().remove(first.id);
    expect((stored(storageKeys.flows(ws)) as unknown[]).length).toBe(1);
    expect(stored(storageKeys.dirtyFlowIds(ws))).toEqual([second.id]);
    // A flow never saved on the server has nothing to delete there.
    expect(stored(storageKeys.deletedFlowIds(ws)) ?? []).toEqual([]);
  });

  it("lists a deleted server flow for the delete pass and forgets the open one", () => {
    localStorage.setItem(storageKeys.flows(other), JSON.stringify([{ id: serverId, name: "On the server", nodes: [] }]));
    localStorage.setItem(storageKeys.activeFlowId(other), serverId);
    store().switchWorkspace(other);
    expect(store().activeFlowId).toBe(serverId);
    store().remove(serverId);
    expect(stored(storageKeys.deletedFlowIds(other))).toEqual([serverId]);
    expect(localStorage.getItem(storageKeys.activeFlowId(other))).toBe("");
  });

  it("reads the other workspace's copies on a switch and writes nothing under either key", () => {
    store().create();
    const before = { ...localStorage };
    localStorage.setItem(storageKeys.flows(other), "not json");
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    store().switchWorkspace(other);
    expect(setItem).not.toHaveBeenCalled();
    expect(store().flows).toEqual([]);
    store().switchWorkspace(ws);
    expect(setItem).not.toHaveBeenCalled();
    expect(store().flows.map((f) => f.name)).toEqual(["Untitled Flow 1"]);
    expect(localStorage.getItem(storageKeys.flows(ws))).toBe(before[storageKeys.flows(ws)]);
  });

  it("stamps a flow touched on create, change and open, and keeps the stamp out of the server form", async () => {
    vi.useFakeTimers({ now: new Date("2030-01-01T10:00:00Z"), toFake: ["Date"] });
    const flow = store().create();
    expect(store().flows[0]!.touchedAt).toBe("2030-01-01T10:00:00.000Z");
    vi.setSystemTime(new Date("2030-01-02T10:00:00Z"));
    store().open(null);
    store().open(flow.id);
    expect(store().flows[0]!.touchedAt).toBe("2030-01-02T10:00:00.000Z");
    vi.useRealTimers();
    const { toServer } = await import("../model/serverForm");
    expect(JSON.stringify(toServer(store().flows[0]!, "org-1", "ws"))).not.toContain("touchedAt");
  });
});

describe("templates and editing", () => {
  it("makes a template's flow under fresh ids, numbered like a blank one", () => {
    store().create();
    const flow = store().createFromTemplate("request-monitor")!;
    expect(flow.name).toBe("Request Monitor 2");
    expect(flow.id).toMatch(/^flow:request-monitor:[0-9a-f-]{36}$/);
    expect([flow.status, flow.updatedLabel, flow.triggerLabel]).toEqual(["draft", "Created from template just now", "Schedule"]);
    expect(flow.tags).toEqual(["monitoring", "http", "ops"]);
    expect(flow.nodes.every((n) => /^node:[a-z-]+:[0-9a-f-]{36}$/.test(n.id))).toBe(true);
    const ids = new Set(flow.nodes.map((n) => n.id));
    expect(flow.connections.every((c) => c.id.startsWith("edge:") && ids.has(c.from) && ids.has(c.to))).toBe(true);
    expect(store().createFromTemplate("no-such-template")).toBeUndefined();
  });

  it.each(["request-monitor", "customer-onboarding", "approval-loop"])("template %s joins its branches by output", (id) => {
    const flow = store().createFromTemplate(id)!;
    for (const c of flow.connections) {
      const from = flow.nodes.find((n) => n.id === c.from)!;
      const index = Number(c.fromPort.slice("output-".length));
      expect(c.label).toBe(from.outputLabels?.[index]);
      expect(c.tone).toBe(index === 0 || !from.outputLabels ? "teal" : "coral");
    }
  });

  it("relabels a node's outgoing connections when its outputs are renamed", () => {
    const flow = store().create();
    let f = addNode(flow, "ai-classify", { x: 100, y: 100 }).flow;
    const classify = f.nodes[0]!;
    f = addNode(f, "end-success", { x: 0, y: 0 }, classify).flow;
    f = addNode(f, "end-error", { x: 0, y: 0 }, classify).flow;
    store().update(flow.id, () => f);
    store().setOutputLabels(flow.id, classify.id, ["Refund", "Complaint", "Other"]);
    const saved = (stored(storageKeys.flows(ws)) as Array<{ connections: Array<{ label: string }>; nodes: Array<{ outputLabels?: string[] }> }>)[0]!;
    expect(saved.connections.map((c) => c.label)).toEqual(["Refund", "Complaint"]);
    expect(saved.nodes[0]!.outputLabels).toEqual(["Refund", "Complaint", "Other"]);
  });

  it("keeps groups and pins in the stored flow", () => {
    const flow = store().create();
    let f = addNode(flow, "data-variable", { x: 100, y: 100 }).flow;
    const added = addGroup(f, { x: 400, y: 300 });
    f = moveNode(added.flow, f.nodes[0]!.id, { x: 300, y: 300 });
    store().update(flow.id, () => f);
    const saved = (stored(storageKeys.flows(ws)) as Array<{ groups: Array<{ label: string; pinnedNodeIds: string[] }> }>)[0]!;
    expect(saved.groups).toMatchObject([{ label: "Group 1", pinnedNodeIds: [f.nodes[0]!.id] }]);
  });
});

describe("refused storage", () => {
  it("warns once and keeps editing in memory", () => {
    const flow = store().create();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    store().update(flow.id, (f) => ({ ...f, name: "First" }));
    expect(store().storageRefused).toBe(true);
    store().dismissStorageNotice();
    store().update(flow.id, (f) => ({ ...f, name: "Second" }));
    expect(store().storageRefused).toBe(false);
    expect(store().flows[0]!.name).toBe("Second");
  });
});
