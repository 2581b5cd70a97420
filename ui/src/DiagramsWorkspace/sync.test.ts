// The workspace's diagrams against the real stand-in: saving new and known diagrams, a conflict
// with Bea's version and its reload, fetching only unknown server diagrams, deleting, restoring a
// version, a save answered after the user left, and a browser whose storage is full.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { setClientTransport } from "../server/clients";
import { createServerTransport } from "../server/transport";
import { setSession, signOut } from "../server/auth/store";
import { sessionRecord, testUser } from "../test/session";
import { seededWorkspaceId, startStandinChild, type StandinChild } from "../test/standin";
import { diagramOfKind, diagramOfStarterMap, storageKey, type Diagram } from "./diagram";
import { addDiagrams, diagramById, homeNoticeKey, openDiagram, useDiagramsStore } from "./store";
import { deleteDiagram, editDiagram, enterWorkspace, fetchUnknownDiagrams, reloadDiagram, restoreVersion, saveNow, type Place } from "./sync";
import { diagramsClient } from "./client";

let standin: StandinChild;
let leave: () => void;
const place: Place = { organizationId: "org-demo", workspaceId: seededWorkspaceId };
const where = { organizationId: place.organizationId, workspaceId: place.workspaceId };

beforeAll(async () => {
  standin = await startStandinChild();
});
afterAll(() => standin.stop());
beforeEach(async () => {
  await standin.reset();
  await standin.addToken("tok");
  localStorage.clear();
  useDiagramsStore.setState({ workspaceId: "", diagrams: [], openId: null, saving: {}, notices: {} });
  setSession(sessionRecord({ organizationId: "org-demo", user: testUser({ id: "user-demo" }) }));
  setClientTransport(createServerTransport({ baseUrl: standin.apiUrl, clientKind: "web", clientVersion: "", token: () => "tok", sessionRules: false }));
  leave = enterWorkspace(place);
});
afterEach(() => {
  leave();
  setClientTransport(undefined);
  signOut();
});

const calls = async (method: string) => (await standin.calls()).filter((c) => c.path.endsWith(`/${method}`));
const storedList = (workspaceId = place.workspaceId) => JSON.parse(localStorage.getItem(storageKey(workspaceId)) ?? "[]") as Diagram[];
const notice = (id: string) => useDiagramsStore.getState().notices[id];

/** A diagram saved once through the page. */
async function saved(diagram: Diagram = diagramOfKind("flowchart")): Promise<Diagram> {
  addDiagrams([diagram]);
  expect(await saveNow(diagram.id)).toBe(true);
  return diagramById(diagram.id)!;
}

describe("saving", () => {
  it("a first save creates with version 0 and keeps the server's id and version, in storage too", async () => {
    const diagram = await saved(diagramOfStarterMap("aws"));
    const [create] = await calls("CreateDiagram");
    const sent = (create.request as { diagram: Record<string, unknown> }).diagram;
    expect([sent.id, sent.version, sent.kind, sent.source]).toEqual([undefined, undefined, "service_map", undefined]);
    expect(JSON.parse(String(sent.graphJson)).nodes).toHaveLength(8);
    expect(diagram.remote).toEqual({ id: expect.any(String), version: 1 });
    expect(storedList()[0].remote).toEqual(diagram.remote);
    const { diagram: onServer } = await diagramsClient().getDiagram({ ...where, id: diagram.remote!.id });
    expect([onServer?.nodeCount, onServer?.createdBy]).toEqual([8, "user-demo"]);
  });

  it("a later save updates from the version last seen", async () => {
    const diagram = await saved();
    editDiagram(diagram.id, { source: "flowchart LR\n  a --> b\n" });
    expect(await saveNow(diagram.id)).toBe(true);
    const [update] = await calls("UpdateDiagram");
    expect((update.request as { diagram: Record<string, unknown> }).diagram).toMatchObject({ id: diagram.remote!.id, version: "1", source: "flowchart LR\n  a --> b\n" });
    expect(diagramById(diagram.id)?.remote?.version).toBe(2);
  });

  it("Bea's newer version is never overwritten: the conflict notice, then Reload brings hers and clears it", async () => {
    const diagram = await saved();
    await standin.as("bea@quelvar.example", "UpdateDiagram", { diagram: { ...where, id: diagram.remote!.id, name: "Bea's flow", kind: "flowchart", source: "flowchart TD\n  bea --> done\n", version: "1" } });
    editDiagram(diagram.id, { source: "flowchart LR\n  mine\n" });
    expect(await saveNow(diagram.id)).toBe(false);
    expect(notice(diagram.id)).toEqual({ tone: "conflict", text: "Someone else changed this diagram in the workspace. Reload it to see their version, or save yours as a copy." });
    await reloadDiagram(place, diagram.id);
    expect(notice(diagram.id)).toBeUndefined();
    expect(diagramById(diagram.id)).toMatchObject({ name: "Bea's flow", source: "flowchart TD\n  bea --> done\n", remote: { version: 2 } });
    expect(await calls("UpdateDiagram")).toHaveLength(1);
    const { diagram: onServer } = await diagramsClient().getDiagram({ ...where, id: diagram.remote!.id });
    expect([onServer?.version, onServer?.name]).toEqual([2n, "Bea's flow"]);
  });

  it("a good save clears an error notice but never an informational one", async () => {
    const diagram = await saved();
    await standin.fault("UpdateDiagram", { code: "ResourceExhausted", message: "Diagram limit reached.", count: 1 });
    editDiagram(diagram.id, { name: "Again" });
    expect(await saveNow(diagram.id)).toBe(false);
    expect(notice(diagram.id)).toEqual({ tone: "error", text: "Diagram limit reached." });
    expect(await saveNow(diagram.id)).toBe(true);
    expect(notice(diagram.id)).toBeUndefined();
    useDiagramsStore.setState({ notices: { [diagram.id]: { tone: "info", text: "Copied." } } });
    expect(await saveNow(diagram.id)).toBe(true);
    expect(notice(diagram.id)).toEqual({ tone: "info", text: "Copied." });
  });

  it("a save answered after the user left goes into that workspace's stored list", async () => {
    const diagram = diagramOfKind("pie");
    addDiagrams([diagram]);
    await standin.fault("CreateDiagram", { delayMs: 300, count: 1 });
    const saving = saveNow(diagram.id);
    leave();
    leave = enterWorkspace({ ...place, workspaceId: "workspace:local" });
    expect(await saving).toBe(true);
    expect(storedList()[0]).toMatchObject({ id: diagram.id, remote: { version: 1 } });
    expect(useDiagramsStore.getState().diagrams).toEqual([]);
  });
});

describe("opening", () => {
  it("fetches only the server diagrams the browser does not hold, under new browser ids", async () => {
    const known = await saved();
    const { diagram: other } = await diagramsClient().createDiagram({ diagram: { ...where, name: "Shop map", kind: "service_map", graphJson: JSON.stringify({ version: 1, name: "Shop map", nodes: [{ id: "a" }], edges: [], groups: [] }) } });
    await Promise.all([fetchUnknownDiagrams(place), fetchUnknownDiagrams(place)]);
    const list = useDiagramsStore.getState().diagrams;
    expect(list.map((d) => d.remote?.id)).toEqual([known.remote!.id, other!.id]);
    expect(list[1].id).toMatch(/^diagram:[0-9a-f-]{36}$/);
    expect(list[1].graph?.nodes.map((n) => n.id)).toEqual(["a"]);
    const gets = await calls("GetDiagram");
    expect(gets.map((c) => (c.request as { id: string }).id)).toEqual([other!.id]);
    await fetchUnknownDiagrams(place);
    expect(useDiagramsStore.getState().diagrams).toHaveLength(2);
  });

  it("keeps the local list when the server cannot list", async () => {
    await saved();
    await standin.fault("ListDiagrams", { code: "Unavailable", message: "down" });
    await fetchUnknownDiagrams(place);
    expect(useDiagramsStore.getState().diagrams).toHaveLength(1);
    expect(useDiagramsStore.getState().notices).toEqual({});
  });
});

describe("deleting and restoring", () => {
  it("a diagram the server no longer has is still removed here, without a notice; another failure keeps it", async () => {
    const diagram = await saved();
    await diagramsClient().deleteDiagram({ ...where, id: diagram.remote!.id });
    await deleteDiagram(place, diagram.id);
    expect(diagramById(diagram.id)).toBeUndefined();
    expect(storedList()).toEqual([]);
    expect(notice(diagram.id)).toBeUndefined();

    const kept = await saved();
    await standin.fault("DeleteDiagram", { code: "PermissionDenied", message: "Only owners delete diagrams." });
    await deleteDiagram(place, kept.id);
    expect(diagramById(kept.id)).toBeDefined();
    expect(notice(kept.id)).toEqual({ tone: "error", text: "Only owners delete diagrams." });
  });

  it("restoring writes the old content as the newest version and says so only once it is saved", async () => {
    const diagram = await saved();
    editDiagram(diagram.id, { name: "Second", source: "flowchart LR\n  two\n" });
    await saveNow(diagram.id);
    const { diagram: first } = await diagramsClient().getDiagramVersion({ ...where, id: diagram.remote!.id, version: 1n });
    await standin.fault("UpdateDiagram", { code: "PermissionDenied", count: 1 });
    expect(await restoreVersion(diagram.id, first!)).toBe(false);
    expect(notice(diagram.id)).toEqual({ tone: "error", text: "You cannot save diagrams in this workspace." });
    expect(await restoreVersion(diagram.id, first!)).toBe(true);
    expect(notice(diagram.id)).toEqual({ tone: "info", text: "Restored version 1. It is saved to the workspace as the newest version." });
    expect(diagramById(diagram.id)).toMatchObject({ name: diagram.name, source: diagram.source, remote: { version: 3 } });
  });
});

describe("a full storage", () => {
  it("keeps the list in memory and says so where the user is", async () => {
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {
      throw new DOMException("full", "QuotaExceededError");
    };
    try {
      const diagram = diagramOfKind("pie");
      addDiagrams([diagram]);
      const text = "This browser could not keep the change: its storage is full. Save the diagram to the workspace, or delete diagrams you no longer need.";
      expect(notice(homeNoticeKey)).toEqual({ tone: "error", text });
      openDiagram(diagram.id);
      editDiagram(diagram.id, { name: "Kept here" });
      expect(notice(diagram.id)).toEqual({ tone: "error", text });
      expect(diagramById(diagram.id)?.name).toBe("Kept here");
    } finally {
      Storage.prototype.setItem = setItem;
    }
    expect(localStorage.getItem(storageKey(place.workspaceId))).toBeNull();
  });
});
