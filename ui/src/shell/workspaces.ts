// Workspace records as the shell keeps them: completion of stored records from the default
// workspace, conversion of the server's records, and who may manage or delete a workspace.
import type { Workspace as ServerWorkspace } from "../gen/movrane/workspaces/v1/workspaces_pb.js";
import { allModulesOn, type VisibilityMap } from "./modules";

export type MemberRole = "owner" | "admin" | "developer" | "viewer";
export type GrantRole = "admin" | "developer" | "viewer";

export interface WorkspaceMember {
  id: string;
  email: string;
  role: MemberRole;
  userId: string;
}

export interface WorkspaceGrant {
  /** The group's or branch's id. */
  id: string;
  name: string;
  memberCount: number;
  role: GrantRole;
}

export interface WorkspaceRecord {
  id: string;
  name: string;
  description: string;
  organizationId: string;
  ownerUserId: string;
  moduleVisibility: VisibilityMap;
  members: WorkspaceMember[];
  groupGrants: WorkspaceGrant[];
  branchGrants: WorkspaceGrant[];
  branchId: string;
  branchName: string;
  structureRole: number;
}

export const defaultWorkspaceId = "workspace:default";
export const localWorkspacePrefix = "workspace:";

export function defaultWorkspace(): WorkspaceRecord {
  return {
    id: defaultWorkspaceId,
    name: "Main workspace",
    description: "Default shared product workspace.",
    organizationId: "",
    ownerUserId: "",
    moduleVisibility: allModulesOn(),
    members: [],
    groupGrants: [],
    branchGrants: [],
    branchId: "",
    branchName: "",
    structureRole: 0,
  };
}

function text(value: unknown, fallback: string): string {
  return typeof value === "string" ? value : fallback;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function visibilityMap(value: unknown, fallback: VisibilityMap): VisibilityMap {
  if (!isObject(value)) return fallback;
  return Object.fromEntries(Object.entries(value).filter(([, on]) => typeof on === "boolean")) as VisibilityMap;
}

const memberRoles: readonly MemberRole[] = ["owner", "admin", "developer", "viewer"];
const grantRoles: readonly GrantRole[] = ["admin", "developer", "viewer"];

function member(value: unknown): WorkspaceMember | undefined {
  if (!isObject(value)) return undefined;
  const role = memberRoles.find((r) => r === value.role) ?? "developer";
  return { id: text(value.id, ""), email: text(value.email, ""), role, userId: text(value.userId, "") };
}

function grant(value: unknown): WorkspaceGrant | undefined {
  if (!isObject(value)) return undefined;
  const role = grantRoles.find((r) => r === value.role) ?? "developer";
  const count = typeof value.memberCount === "number" && Number.isFinite(value.memberCount) ? value.memberCount : 0;
  return { id: text(value.id, ""), name: text(value.name, ""), memberCount: count, role };
}

function list<T>(value: unknown, item: (v: unknown) => T | undefined): T[] {
  return Array.isArray(value) ? value.map(item).filter((v): v is T => v !== undefined) : [];
}

/** A record read from storage, completed from the default workspace; undefined when unusable. */
export function normalizeWorkspace(value: unknown): WorkspaceRecord | undefined {
  if (!isObject(value) || typeof value.id !== "string" || value.id === "") return undefined;
  const base = defaultWorkspace();
  return {
    id: value.id,
    name: text(value.name, base.name),
    description: text(value.description, base.description),
    organizationId: text(value.organizationId, base.organizationId),
    ownerUserId: text(value.ownerUserId, base.ownerUserId),
    moduleVisibility: visibilityMap(value.moduleVisibility, base.moduleVisibility),
    members: list(value.members, member),
    groupGrants: list(value.groupGrants, grant),
    branchGrants: list(value.branchGrants, grant),
    branchId: text(value.branchId, ""),
    branchName: text(value.branchName, ""),
    structureRole: typeof value.structureRole === "number" ? value.structureRole : 0,
  };
}

/** A normalised list: unusable entries dropped, an empty list becomes the default workspace. */
export function normalizeWorkspaces(value: unknown): WorkspaceRecord[] {
  const records = list(value, normalizeWorkspace);
  return records.length > 0 ? records : [defaultWorkspace()];
}

// The server writes roles as their numbers, sometimes as the enum's name.
function roleNumber(role: string): number {
  const trimmed = role.trim();
  if (/^\d+$/.test(trimmed)) return Number(trimmed);
  const named = ["UNSPECIFIED", "OWNER", "ADMIN", "DEVELOPER", "VIEWER"].indexOf(
    trimmed.toUpperCase().replace(/^WORKSPACE_MEMBER_ROLE_/, ""),
  );
  return named;
}

export function memberRoleOf(role: string | number): MemberRole {
  const n = typeof role === "number" ? role : roleNumber(role);
  return n === 1 ? "owner" : n === 2 ? "admin" : n === 4 ? "viewer" : "developer";
}

export function grantRoleOf(role: string | number): GrantRole {
  const n = typeof role === "number" ? role : roleNumber(role);
  return n === 2 ? "admin" : n === 4 ? "viewer" : "developer";
}

export function fromServerWorkspace(w: ServerWorkspace): WorkspaceRecord {
  return {
    id: w.id,
    name: w.name,
    description: w.description,
    organizationId: w.organizationId,
    ownerUserId: w.ownerUserId,
    moduleVisibility: Object.fromEntries(w.moduleVisibility.map((e) => [e.moduleId, e.visible])),
    members: w.members.map((m) => ({ id: m.id, email: m.email, role: memberRoleOf(m.role), userId: m.userId })),
    groupGrants: w.groupGrants.map((g) => ({ id: g.groupId, name: g.groupName, memberCount: g.memberCount, role: grantRoleOf(g.role) })),
    branchGrants: w.branchGrants.map((g) => ({ id: g.branchId, name: g.branchName, memberCount: g.memberCount, role: grantRoleOf(g.role) })),
    branchId: w.branchId,
    branchName: w.branchName,
    structureRole: w.structureRole,
  };
}

export interface Person {
  userId: string;
  email: string;
}

function samePerson(m: WorkspaceMember, person: Person): boolean {
  if (person.userId !== "" && m.userId === person.userId) return true;
  return person.email !== "" && m.email.toLowerCase() === person.email.toLowerCase();
}

export function mayManage(w: WorkspaceRecord, person: Person): boolean {
  if (person.userId !== "" && w.ownerUserId === person.userId) return true;
  if (w.ownerUserId === "" && !w.members.some((m) => m.role === "owner")) return true;
  if (w.structureRole === 1 || w.structureRole === 2) return true;
  return w.members.some((m) => (m.role === "owner" || m.role === "admin") && samePerson(m, person));
}

export function owns(w: WorkspaceRecord, person: Person): boolean {
  if (person.userId === "") return false;
  return w.ownerUserId === person.userId || w.members.some((m) => m.role === "owner" && m.userId === person.userId);
}
