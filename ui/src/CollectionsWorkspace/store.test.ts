// The workspace store: the stored view written only after the first load and read back with its
// limits, the status flash, console and issue lists, and what a new workspace id clears.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ConnectError, Code } from "@connectrpc/connect";
import { draftFromRequest } from "../requests/model";
import { request } from "./fixtures/records";
import {
  addIssue,
  enterWorkspace,
  markLoaded,
  moveWorkspaceTo,
  openTab,
  putDraft,
  reportServerError,
  resetCollectionsStore,
  setStatus,
  useCollectionsStore,
} from "./store";
import { readView, viewKey } from "./viewState";

beforeEach(() => {
  localStorage.clear();
  resetCollectionsStore();
});
afterEach(() => vi.useRealTimers());

describe("stored view", () => {
  it("is not written before the first load, so the stored one survives", () => {
    localStorage.setItem(viewKey("o", "w"), JSON.stringify({ activeRequestId: "r9", openRequestIds: ["r9"] }));
    enterWorkspace("o", "w");
    openTab("r1");
    expect(readView("o", "w").activeRequestId).toBe("r9");
    markLoaded({});
    openTab("r2");
    expect(readView("o", "w")).toMatchObject({ activeRequestId: "r2", openRequestIds: ["r1", "r2"] });
  });

  it("keeps at most 250 open nodes and the last 20 tabs; drafts are not stored", () => {
    enterWorkspace("o", "w");
    markLoaded({ openNodes: Array.from({ length: 300 }, (_, i) => `n${i}`), openTabs: [...Array.from({ length: 25 }, (_, i) => `r${i}`), "draft:x"] });
    const stored = readView("o", "w");
    expect([stored.openNodeIds.length, stored.openNodeIds[249], stored.openRequestIds.length, stored.openRequestIds[0]]).toEqual([250, "n249", 20, "r5"]);
  });

  it("reads defaults from what it cannot read", () => {
    for (const text of ["{not json", "[1,2]", '{"openNodeIds":"x","directoryTab":7,"selectedScriptScope":{"kind":"request","id":"r"}}']) {
      localStorage.setItem(viewKey("o", "w"), text);
      expect(readView("o", "w")).toEqual({
        activeRequestId: null,
        activeTab: null,
        directoryTab: "Overview",
        openNodeIds: [],
        openRequestIds: [],
        selectedCollectionId: null,
        selectedScriptScope: null,
      });
    }
    expect(viewKey("o", "")).toBe("quelvar:collections-view:o:workspace-none");
  });
});

describe("workspace switch", () => {
  it("a new workspace id clears the state; the server workspace made for this one keeps it", () => {
    enterWorkspace("o", "workspace:local");
    putDraft(draftFromRequest(request("r1", "c")), true);
    openTab("r1");
    moveWorkspaceTo("server-1");
    enterWorkspace("o", "server-1");
    expect(useCollectionsStore.getState()).toMatchObject({ workspaceId: "server-1", openTabs: ["r1"], dirty: { r1: true } });
    enterWorkspace("o", "other");
    expect(useCollectionsStore.getState()).toMatchObject({ workspaceId: "other", openTabs: [], drafts: {}, dirty: {} });
  });
});

describe("status, console and issues", () => {
  it("a flash goes back to Ready. after 8 seconds", () => {
    vi.useFakeTimers();
    setStatus("Request saved.", "success");
    vi.advanceTimersByTime(7_999);
    expect(useCollectionsStore.getState().status.text).toBe("Request saved.");
    vi.advanceTimersByTime(1);
    expect(useCollectionsStore.getState().status).toEqual({ text: "Ready.", tone: "info" });
  });

  it("a server error sets the status to its text and records a console entry and an issue", () => {
    reportServerError("Save request failed", new ConnectError("Only owners save.", Code.PermissionDenied), "REQ-SAVE");
    const state = useCollectionsStore.getState();
    expect(state.status).toEqual({ text: "Only owners save.", tone: "error" });
    expect(state.console).toMatchObject([{ level: "error", source: "Backend", message: "Save request failed", detail: "Only owners save." }]);
    expect(state.issues).toMatchObject([{ code: "PERMISSION_DENIED", numericCode: "2.1.2", source: "Quelvar backend", title: "Save request failed" }]);
    reportServerError("Save request failed", new Error(""), "REQ-SAVE");
    expect(useCollectionsStore.getState().status.text).toBe("Save request failed");
  });

  it("keeps the last 200 console entries and 100 issues; the same code and detail replace the older issue", () => {
    for (let i = 0; i < 210; i += 1) reportServerError("m", new Error(`e${i}`), "C");
    const state = useCollectionsStore.getState();
    expect([state.console.length, state.console[0].detail, state.issues.length, state.issues[0].detail]).toEqual([200, "e10", 100, "e110"]);
    const issue = { code: "X", numericCode: "1", severity: "error" as const, source: "s", title: "t", detail: "d", message: "m" };
    addIssue(issue);
    addIssue({ ...issue, title: "newer" });
    expect(useCollectionsStore.getState().issues.filter((i) => i.code === "X").map((i) => i.title)).toEqual(["newer"]);
  });
});
