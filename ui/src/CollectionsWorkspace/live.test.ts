// Others' work against the real stand-in: the change feed handing on Bea's writes (never the
// user's own), the deleted mark with Restore, and open drafts following newer stored versions.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { QueryClient } from "@tanstack/react-query";
import type { Change, Request } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { applyDraftPatch, draftFromRequest } from "../requests/model";
import { setSession, signOut } from "../server/auth/store";
import { createServerTransport } from "../server/transport";
import { quelvarClient, setClientTransport } from "../server/clients";
import { reloadShellStore } from "../shell/store";
import { sessionRecord } from "../test/session";
import { seededWorkspaceId, startStandinChild, type StandinChild } from "../test/standin";
import { startChangeFeed } from "./feed";
import { followStored, handChanges, restoreDeleted } from "./live";
import type { Context } from "./operations";
import { enterWorkspace, markLoaded, openTab, putDraft, resetCollectionsStore, setBase, useCollectionsStore } from "./store";

let standin: StandinChild;
let context: Context;
const org = { organizationId: "org-demo", workspaceId: seededWorkspaceId };

beforeAll(async () => {
  standin = await startStandinChild();
});
afterAll(() => standin.stop());
beforeEach(async () => {
  await standin.reset();
  await standin.addToken("tok");
  localStorage.clear();
  reloadShellStore();
  resetCollectionsStore();
  setSession(sessionRecord({ organizationId: "org-demo", permissions: ["*"] }));
  setClientTransport(createServerTransport({ baseUrl: standin.apiUrl, clientKind: "web", clientVersion: "", token: () => "tok", sessionRules: false }));
  context = { client: new QueryClient({ defaultOptions: { queries: { retry: false } } }), ...org };
  enterWorkspace("org-demo", seededWorkspaceId);
  markLoaded({});
});
afterEach(() => {
  setClientTransport(undefined);
  signOut();
});

async function asBea<T = Record<string, unknown>>(method: string, request: unknown): Promise<T> {
  const res = await fetch(`${standin.origin}/__standin/as`, { method: "POST", body: JSON.stringify({ user: "bea@quelvar.example", method, request }) });
  const body = await res.json();
  if (!res.ok) throw new Error(body.error);
  return body as T;
}

async function seeded(): Promise<Request> {
  const { collection } = await quelvarClient().createCollection({ ...org, name: "Shop" });
  const { request } = await quelvarClient().saveRequest({
    request: { name: "List", collectionId: collection!.id, url: "https://api.example/users", method: "GET", settingsJson: "{}" },
    client: "web",
  });
  return request!;
}

function opened(request: Request): void {
  putDraft(draftFromRequest(request), false);
  setBase(request.id, request);
  openTab(request.id);
}

const beaSaves = (request: Request, change: Record<string, unknown>) =>
  asBea<{ request: { version: string } }>("SaveRequest", {
    request: { id: request.id, collectionId: request.collectionId, name: request.name, url: request.url, method: request.method, settingsJson: "{}", ...change },
    expectedVersion: String(request.version),
    client: "web",
  });

describe("the change feed against the stand-in", () => {
  it("hands on Bea's writes with her name, never the user's own, and marks an open request she deleted", async () => {
    const request = await seeded();
    opened(request);
    const batches: Change[][] = [];
    const stop = startChangeFeed(quelvarClient(), {
      ...org,
      userId: "user-demo",
      onChanges: (changes) => {
        batches.push(changes);
        handChanges(context, changes);
      },
      onReset: () => batches.push([]),
    });
    try {
      await vi.waitFor(async () => expect((await standin.calls()).some((c) => c.path.endsWith("/WatchChanges"))).toBe(true));
      await new Promise((resolve) => setTimeout(resolve, 100));
      await quelvarClient().createCollection({ ...org, name: "Mine" });
      await beaSaves(request, { name: "Renamed by Bea" });
      await vi.waitFor(() => expect(batches.flat().map((c) => [c.objectId, c.actorName])).toEqual([[request.id, "Bea"]]));
      await asBea("DeleteRequest", { id: request.id });
      await vi.waitFor(() => expect(useCollectionsStore.getState().deletedBy).toEqual({ [request.id]: "Bea" }));
    } finally {
      stop();
    }
  });
});

describe("Restore of a request deleted elsewhere", () => {
  it("puts it back from the Trash and clears the mark; says so when it is gone or when it fails", async () => {
    const request = await seeded();
    opened(request);
    await asBea("DeleteRequest", { id: request.id });
    useCollectionsStore.setState({ deletedBy: { [request.id]: "Bea" } });
    await restoreDeleted(context, request.id);
    expect(useCollectionsStore.getState().deletedBy).toEqual({});
    expect((await quelvarClient().listRequests({ collectionId: request.collectionId })).requests.map((r) => r.id)).toEqual([request.id]);

    await asBea("DeleteRequest", { id: request.id });
    const { items } = await asBea<{ items: Array<{ id: string }> }>("ListTrash", org);
    await asBea("DeleteTrashItem", { id: items[0].id });
    await restoreDeleted(context, request.id);
    expect(useCollectionsStore.getState().status.text).toBe("This request is no longer in the trash.");

    await standin.fault("ListTrash", { code: "Unavailable", message: "down" });
    await restoreDeleted(context, request.id);
    expect(useCollectionsStore.getState().issues.map((i) => i.title)).toContain("Restore request failed");
  });
});

describe("open drafts when others save", () => {
  it("a clean draft shows the stored record; edits merge with it unless both changed a field", async () => {
    const request = await seeded();
    opened(request);
    const { collection: other } = await quelvarClient().createCollection({ ...org, name: "Other" });
    const { request: second } = await quelvarClient().saveRequest({ request: { name: "Second", collectionId: other!.id, url: "https://b/", settingsJson: "{}" }, client: "web" });
    opened(second!);
    const { request: third } = await quelvarClient().saveRequest({ request: { name: "Third", collectionId: other!.id, url: "https://c/", settingsJson: "{}" }, client: "web" });
    opened(third!);
    const edit = (id: string, patch: Record<string, string>) => putDraft(applyDraftPatch(useCollectionsStore.getState().drafts[id], patch), true);
    edit(second!.id, { url: "https://b/mine" });
    edit(third!.id, { name: "Third (mine)" });

    await beaSaves(request, { name: "Renamed" });
    await beaSaves(second!, { name: "Second by Bea" });
    await beaSaves(third!, { name: "Third by Bea" });
    const stored = [
      ...(await quelvarClient().listRequests({ collectionId: request.collectionId })).requests,
      ...(await quelvarClient().listRequests({ collectionId: other!.id })).requests,
    ];
    followStored(stored, "org-demo");
    const state = useCollectionsStore.getState();
    expect([state.drafts[request.id].name, state.dirty[request.id], state.bases[request.id].version]).toEqual(["Renamed", undefined, 2n]);
    expect([state.drafts[second!.id].name, state.drafts[second!.id].url, state.dirty[second!.id], state.bases[second!.id].version]).toEqual([
      "Second by Bea",
      "https://b/mine",
      true,
      2n,
    ]);
    expect([state.drafts[third!.id].name, state.bases[third!.id].version]).toEqual(["Third (mine)", 1n]);
    expect(state.status.text).toBe("Merged with Bea's changes (Name).");
  });
});
