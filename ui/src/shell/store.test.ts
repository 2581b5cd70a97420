// The shell store against real (jsdom) local storage: defaults for unreadable values, workspace
// completion and server conversion, and the list operations' rules for the active workspace.
import { beforeEach, describe, expect, it } from "vitest";
import { create } from "@bufbuild/protobuf";
import { WorkspaceSchema } from "../gen/movrane/workspaces/v1/workspaces_pb.js";
import { reloadShellStore, storageKeys, useShellStore } from "./store";
import { fromServerWorkspace, grantRoleOf, mayManage, memberRoleOf, normalizeWorkspace, owns, type WorkspaceRecord } from "./workspaces";

beforeEach(() => {
  localStorage.clear();
  reloadShellStore();
});

const store = () => useShellStore.getState();

describe("stored values", () => {
  const unreadable: Array<[string, string, (s: ReturnType<typeof store>) => unknown, unknown]> = [
    [storageKeys.workspaces, "{not json", (s) => s.workspaces.map((w) => w.name), ["Main workspace"]],
    [storageKeys.workspaces, "[]", (s) => s.workspaces.map((w) => w.id), ["workspace:default"]],
    [storageKeys.workspaces, '[{"name":"no id"}]', (s) => s.workspaces.map((w) => w.id), ["workspace:default"]],
    [storageKeys.moduleVisibility, "[1,2]", (s) => s.moduleVisibility, {}],
    [storageKeys.moduleVisibility, "nope", (s) => s.moduleVisibility, {}],
    [storageKeys.theme, "bogus", (s) => s.theme, "light"],
    [storageKeys.sidebarMode, "wide", (s) => s.sidebarMode, "compact"],
    [storageKeys.activeWorkspaceId, "   ", (s) => s.activeWorkspaceId, "workspace:default"],
  ];
  it.each(unreadable)("%s = %j gives the default", (key, value, read, expected) => {
    localStorage.setItem(key, value);
    reloadShellStore();
    expect(read(store())).toEqual(expected);
  });

  it("a stored record is completed from the default workspace", () => {
    const record = normalizeWorkspace({ id: "w1", name: "Team", members: [{ id: "m", email: "a@x", role: "admin" }, { role: "chief" }] });
    expect(record).toMatchObject({
      id: "w1",
      name: "Team",
      description: "Default shared product workspace.",
      organizationId: "",
      groupGrants: [],
      members: [
        { id: "m", email: "a@x", role: "admin", userId: "" },
        { id: "", email: "", role: "developer", userId: "" },
      ],
    });
    expect(record!.moduleVisibility.collections).toBe(true);
  });

  it("theme, rail mode and workspaces survive a reload", () => {
    store().setTheme("monokaiLight");
    store().toggleSidebarMode();
    const created = store().createWorkspace("  Team X  ", " d ");
    reloadShellStore();
    expect(store().theme).toBe("monokaiLight");
    expect(store().sidebarMode).toBe("expanded");
    expect(store().activeWorkspaceId).toBe(created.id);
    expect(created.id).toMatch(/^workspace:[0-9a-f-]{36}$/);
    expect(store().workspaces.find((w) => w.id === created.id)).toMatchObject({ name: "Team X", description: "d", members: [] });
  });
});

describe("server records", () => {
  const roles: Array<[string, string, string]> = [
    ["1", "owner", "developer"],
    ["2", "admin", "admin"],
    ["3", "developer", "developer"],
    ["4", "viewer", "viewer"],
    ["0", "developer", "developer"],
    ["WORKSPACE_MEMBER_ROLE_OWNER", "owner", "developer"],
    ["", "developer", "developer"],
  ];
  it.each(roles)("role %j is member %j and grant %j", (raw, memberRole, grantRole) => {
    expect(memberRoleOf(raw)).toBe(memberRole);
    expect(grantRoleOf(raw)).toBe(grantRole);
  });

  it("converts members, grants and the module list", () => {
    const server = create(WorkspaceSchema, {
      id: "w",
      name: "N",
      organizationId: "o",
      ownerUserId: "u",
      moduleVisibility: [{ moduleId: "git", visible: true }, { moduleId: "tests", visible: false }],
      members: [{ id: "m1", email: "e", role: "2", userId: "u2" }],
      groupGrants: [{ groupId: "g", groupName: "G", role: "4", memberCount: 3 }],
      branchGrants: [{ branchId: "b", branchName: "B", role: "9", memberCount: 1 }],
      structureRole: 2,
    });
    expect(fromServerWorkspace(server)).toMatchObject({
      moduleVisibility: { git: true, tests: false },
      members: [{ id: "m1", email: "e", role: "admin", userId: "u2" }],
      groupGrants: [{ id: "g", name: "G", role: "viewer", memberCount: 3 }],
      branchGrants: [{ id: "b", name: "B", role: "developer", memberCount: 1 }],
      structureRole: 2,
    });
  });
});

describe("list operations", () => {
  it("deleting the only workspace leaves Main workspace active", () => {
    const created = store().createWorkspace("Only");
    store().replaceWorkspaces([created], created.id);
    store().deleteWorkspace(created.id);
    expect(store().workspaces.map((w) => w.name)).toEqual(["Main workspace"]);
    expect(store().activeWorkspaceId).toBe("workspace:default");
    expect(JSON.parse(localStorage.getItem(storageKeys.workspaces)!)[0].id).toBe("workspace:default");
  });

  it("replaceWorkspaces prefers the wanted id, then the current one, then the first", () => {
    const a = { ...normalizeWorkspace({ id: "a" })! };
    const b = { ...normalizeWorkspace({ id: "b" })! };
    store().replaceWorkspaces([a, b], "b");
    expect(store().activeWorkspaceId).toBe("b");
    store().replaceWorkspaces([a, b], "zzz");
    expect(store().activeWorkspaceId).toBe("b");
    store().replaceWorkspaces([a], "zzz");
    expect(store().activeWorkspaceId).toBe("a");
    expect(store().workspacesLoaded).toBe(true);
    store().refreshStartup();
    expect([store().workspacesLoaded, store().moduleVisibilityLoaded, store().startupNonce]).toEqual([false, false, 1]);
  });

  it("a transfer makes the old owners admins and the new person owner", () => {
    const w = store().createWorkspace("T");
    store().shareWorkspace(w.id, "Old@X.io", "owner");
    store().shareWorkspace(w.id, "new@x.io", "viewer");
    store().transferWorkspace(w.id, "NEW@x.io");
    const members = store().workspaces.find((x) => x.id === w.id)!.members;
    expect(members.map((m) => [m.email, m.role])).toEqual([["Old@X.io", "admin"], ["new@x.io", "owner"]]);
    expect(members[0].id).toMatch(/^member:/);
    store().removeWorkspaceMember(w.id, "OLD@x.io");
    expect(store().workspaces.find((x) => x.id === w.id)!.members.map((m) => m.email)).toEqual(["new@x.io"]);
  });

  it("setModuleVisibilityMap stores the map and marks module access loaded", () => {
    store().setModuleVisibilityMap({ git: true });
    expect(store().moduleVisibilityLoaded).toBe(true);
    expect(JSON.parse(localStorage.getItem(storageKeys.moduleVisibility)!)).toEqual({ git: true });
  });
});

describe("who may manage and own", () => {
  const base = normalizeWorkspace({ id: "w" })!;
  const me = { userId: "u1", email: "Me@x.io" };
  const cases: Array<[string, Partial<WorkspaceRecord>, boolean, boolean]> = [
    ["owner id", { ownerUserId: "u1" }, true, true],
    ["no owner at all", {}, true, false],
    ["someone else owns it", { ownerUserId: "u9" }, false, false],
    ["structure role 2", { ownerUserId: "u9", structureRole: 2 }, true, false],
    ["admin by e-mail", { ownerUserId: "u9", members: [{ id: "m", email: "me@X.IO", role: "admin", userId: "" }] }, true, false],
    ["owner member by id", { ownerUserId: "u9", members: [{ id: "m", email: "", role: "owner", userId: "u1" }] }, true, true],
    ["owner member elsewhere", { members: [{ id: "m", email: "", role: "owner", userId: "u9" }] }, false, false],
    ["viewer member", { ownerUserId: "u9", members: [{ id: "m", email: "me@x.io", role: "viewer", userId: "u1" }] }, false, false],
  ];
  it.each(cases)("%s", (_name, change, manage, own) => {
    const w = { ...base, ...change };
    expect(mayManage(w, me)).toBe(manage);
    expect(owns(w, me)).toBe(own);
  });
});
