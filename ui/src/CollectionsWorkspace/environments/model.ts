// The workspace's environments as the view reads them from the two server lists: groups with
// de-duplicated keys, environments with their secret keys and values, the list grouped by group
// and sorted by name, the search, and the environment a key list or selection refers to.
import type { Environment, EnvironmentGroup } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { environmentTexts } from "./strings";

export interface GroupView {
  id: string;
  name: string;
  variableKeys: string[];
  workspaceId: string;
}

export interface EnvironmentView {
  id: string;
  groupId: string;
  name: string;
  secretKeys: string[];
  variables: Record<string, string>;
  workspaceId: string;
}

export const ungroupedId = "ungrouped";

export function groupView(group: EnvironmentGroup): GroupView {
  return { id: group.id, name: group.name, variableKeys: [...new Set(group.variableKeys)], workspaceId: group.workspaceId };
}

export function environmentView(environment: Environment): EnvironmentView {
  const variables = Object.create(null) as Record<string, string>;
  for (const v of environment.variables) variables[v.key] = v.value;
  return {
    id: environment.id,
    groupId: environment.groupId,
    name: environment.name,
    secretKeys: environment.variables.filter((v) => v.isSecret).map((v) => v.key),
    variables,
    workspaceId: environment.workspaceId,
  };
}

/** A group that is not loaded counts as "Default" with no keys. */
export function groupOf(groups: readonly EnvironmentGroup[], groupId: string): GroupView {
  const found = groups.find((g) => g.id === groupId);
  return found ? groupView(found) : { id: groupId, name: environmentTexts.defaultGroup, variableKeys: [], workspaceId: "" };
}

export interface EnvironmentSection {
  groupId: string;
  name: string;
  environments: Environment[];
}

const byName = (a: { name: string }, b: { name: string }) => a.name.localeCompare(b.name);

/** The environments by group ("Ungrouped" for those without one), the groups sorted by name. */
export function groupedEnvironments(groups: readonly EnvironmentGroup[], environments: readonly Environment[]): EnvironmentSection[] {
  const sections = new Map<string, EnvironmentSection>();
  for (const environment of environments) {
    const groupId = environment.groupId === "" ? ungroupedId : environment.groupId;
    const name = environment.groupId === "" ? environmentTexts.ungrouped : groupOf(groups, environment.groupId).name;
    const section = sections.get(groupId) ?? { groupId, name, environments: [] };
    section.environments.push(environment);
    sections.set(groupId, section);
  }
  for (const section of sections.values()) section.environments.sort(byName);
  return [...sections.values()].sort(byName);
}

/** The sections with only the environments whose "{name} {group name}" holds the query. */
export function searchEnvironments(sections: readonly EnvironmentSection[], query: string): EnvironmentSection[] {
  const wanted = query.trim().toLowerCase();
  if (wanted === "") return [...sections];
  return sections
    .map((s) => ({ ...s, environments: s.environments.filter((e) => `${e.name} ${s.name}`.toLowerCase().includes(wanted)) }))
    .filter((s) => s.environments.length > 0);
}

export function isSecretKey(environment: Environment | undefined, key: string): boolean {
  return environment?.variables.some((v) => v.key === key && v.isSecret) ?? false;
}
