// Start-up loading and the request lookup against a router transport: answers go into the store
// (and the session), failures fall back to what is stored, and any failed lookup is "not found".
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { cleanup, renderHook, waitFor, act } from "@testing-library/react";
import { Code, ConnectError, createRouterTransport } from "@connectrpc/connect";
import { IdentityService } from "../gen/movrane/identity/v1/identity_pb.js";
import { WorkspaceService } from "../gen/movrane/workspaces/v1/workspaces_pb.js";
import { QuelvarService } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { getSession, setSession, signOut } from "../server/auth/store";
import { setClientTransport as setShellTransport } from "../server/clients";
import { sessionRecord } from "../test/session";
import { useStartupLoading } from "./loading";
import { findRequestWorkspace } from "../CollectionsWorkspace/routeFollow";
import { reloadShellStore, storageKeys, useShellStore } from "./store";

const record = sessionRecord();

beforeEach(() => {
  localStorage.clear();
  reloadShellStore();
  setSession(record);
});
afterEach(() => {
  cleanup();
  signOut();
  setShellTransport(undefined);
});

describe("start-up loading", () => {
  it("takes the server's module map and workspaces, and loads again on refreshStartup", async () => {
    let calls = 0;
    setShellTransport(
      createRouterTransport(({ service }) => {
        service(IdentityService, {
          getModuleVisibility: (req) => {
            calls += 1;
            expect(req.organizationId).toBe("org");
            return { moduleVisibility: [{ moduleId: "git", visible: true }] };
          },
        });
        service(WorkspaceService, {
          listWorkspaces: () => ({ workspaces: [{ id: "w1", organizationId: "org", name: "Team", members: [{ id: "m", role: "1", userId: "u1" }] }] }),
        });
      }),
    );
    renderHook(() => useStartupLoading("org"));
    await waitFor(() => expect(useShellStore.getState().workspacesLoaded).toBe(true));
    await waitFor(() => expect(useShellStore.getState().moduleVisibilityLoaded).toBe(true));
    const state = useShellStore.getState();
    expect(state.moduleVisibility).toEqual({ git: true });
    expect(getSession()!.moduleVisibility).toEqual({ git: true });
    expect(state.workspaces.map((w) => [w.id, w.members[0].role])).toEqual([["w1", "owner"]]);
    expect(state.activeWorkspaceId).toBe("w1");
    act(() => state.refreshStartup());
    await waitFor(() => expect(calls).toBe(2));
  });

  it("failures keep the stored map and fall back to the organisation's stored workspaces", async () => {
    localStorage.setItem(storageKeys.moduleVisibility, JSON.stringify({ budget: true }));
    localStorage.setItem(
      storageKeys.workspaces,
      JSON.stringify([{ id: "mine", name: "Mine", organizationId: "org" }, { id: "other", name: "Other", organizationId: "elsewhere" }]),
    );
    reloadShellStore();
    const down = () => {
      throw new ConnectError("down", Code.Unavailable);
    };
    setShellTransport(
      createRouterTransport(({ service }) => {
        service(IdentityService, { getModuleVisibility: down });
        service(WorkspaceService, { listWorkspaces: down });
      }),
    );
    renderHook(() => useStartupLoading("org"));
    await waitFor(() => expect(useShellStore.getState().workspacesLoaded && useShellStore.getState().moduleVisibilityLoaded).toBe(true));
    const state = useShellStore.getState();
    expect(state.moduleVisibility).toEqual({ budget: true });
    expect(state.workspaces.map((w) => w.id)).toEqual(["mine"]);
  });

  it("nothing is asked without an organisation", async () => {
    let asked = false;
    setShellTransport(
      createRouterTransport(({ service }) => {
        service(IdentityService, { getModuleVisibility: () => ((asked = true), { moduleVisibility: [] }) });
      }),
    );
    renderHook(() => useStartupLoading(""));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(asked).toBe(false);
  });
});

describe("request lookup", () => {
  const a = "11111111-1111-4111-8111-111111111111";
  const b = "22222222-2222-4222-a222-222222222222";
  function serve(getRequest: () => unknown, lists: Record<string, Array<{ id: string; workspaceId: string }>>, asked: string[]) {
    setShellTransport(
      createRouterTransport(({ service }) => {
        service(QuelvarService, {
          getRequest: getRequest as never,
          listCollections: (req) => {
            asked.push(req.workspaceId);
            if (!(req.workspaceId in lists)) throw new ConnectError("no", Code.PermissionDenied);
            return { collections: lists[req.workspaceId] };
          },
        });
      }),
    );
  }

  it("searches the server workspaces in order and takes the collection's own workspace", async () => {
    const asked: string[] = [];
    serve(() => ({ request: { id: "r1", collectionId: "c1" } }), { [a]: [{ id: "c0", workspaceId: a }], [b]: [{ id: "c1", workspaceId: "" }] }, asked);
    expect(await findRequestWorkspace("r1", "org", ["workspace:local", a, b])).toBe(b);
    expect(asked).toEqual([a, b]);
    serve(() => ({ request: { id: "r1", collectionId: "c1" } }), { [a]: [{ id: "c1", workspaceId: "moved" }] }, []);
    expect(await findRequestWorkspace("r1", "org", [a])).toBe("moved");
  });

  it("no collection id, no match, or any failure is not found", async () => {
    serve(() => ({ request: { id: "r1" } }), {}, []);
    expect(await findRequestWorkspace("r1", "org", [a])).toBeNull();
    serve(() => ({ request: { id: "r1", collectionId: "c1" } }), { [a]: [] }, []);
    expect(await findRequestWorkspace("r1", "org", [a])).toBeNull();
    serve(() => ({ request: { id: "r1", collectionId: "c1" } }), {}, []);
    expect(await findRequestWorkspace("r1", "org", [a])).toBeNull();
    serve(() => {
      throw new ConnectError("gone", Code.NotFound);
    }, {}, []);
    expect(await findRequestWorkspace("r1", "org", [a])).toBeNull();
  });
});
