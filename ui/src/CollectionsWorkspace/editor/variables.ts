// The values a request is resolved with, later layers winning: the globals scripts set, the
// variables of its collection and folders, the selected environment's values, then the values
// loaded from a local ".env" file for the session.
import type { Environment, EnvironmentGroup } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { inheritedVariables, scopeChain, type RequestDraft, type ScopeLink } from "../../requests/model";
import { cachedTree, queryKeys } from "../data";
import type { Context } from "../operations";
import { placeOf, useCollectionsStore, type Target } from "../store";
import type { TreeData } from "../tree";
import { mapLocalVariables, useLocalEnv } from "../environments/localEnv";

export type VariableMap = Record<string, string>;

export const noEnvironment = "none";

export function selectedEnvironmentKey(organizationId: string, workspaceId: string): string {
  return `quelvar:selected-environment:${organizationId}:${workspaceId === "" ? "workspace-none" : workspaceId}`;
}

/** The stored choice, "none" when there is none, it cannot be read, or it is no longer listed. */
export function selectedEnvironmentId(organizationId: string, workspaceId: string, environments?: readonly Environment[]): string {
  let stored: string | null = null;
  try {
    stored = localStorage.getItem(selectedEnvironmentKey(organizationId, workspaceId));
  } catch {
    stored = null;
  }
  if (stored === null || stored.trim() === "" || stored === noEnvironment) return noEnvironment;
  if (environments !== undefined && !environments.some((e) => e.id === stored)) return noEnvironment;
  return stored;
}

/** The layers merged in order, later ones winning. The map has no prototype: any name is a name. */
export function layeredVariables(layers: readonly VariableMap[]): VariableMap {
  const out = Object.create(null) as VariableMap;
  for (const layer of layers) for (const [name, value] of Object.entries(layer)) out[name] = value;
  return out;
}

/** The scope chain of a request at `place` in the tree; empty when its collection is not loaded. */
export function requestChain(tree: TreeData, place: Target | null): ScopeLink[] {
  if (place === null) return [];
  const collection = tree.collections.find((c) => c.id === place.collectionId);
  if (!collection) return [];
  return scopeChain(collection, place.folderId, tree.folders.get(collection.id) ?? []);
}

export function environmentValues(environment: Environment | undefined): VariableMap {
  return Object.fromEntries((environment?.variables ?? []).map((v) => [v.key, v.value]));
}

export interface VariableLayers {
  globals: VariableMap;
  inherited: VariableMap;
  environment: VariableMap;
  /** The local ".env" values, mapped onto the selected environment's names. */
  local: VariableMap;
  chain: ScopeLink[];
  selected: Environment | undefined;
}

/** Each layer of the values of `request` on its own, for the views that say where a value comes from. */
export function variableLayers(request: Pick<RequestDraft, "id">, context: Context): VariableLayers {
  const { client, organizationId, workspaceId } = context;
  const chain = requestChain(cachedTree(client, organizationId, workspaceId), placeOf(request.id));
  const environments = client.getQueryData<Environment[]>(queryKeys.environments(organizationId, workspaceId)) ?? [];
  const groups = client.getQueryData<EnvironmentGroup[]>(queryKeys.environmentGroups(organizationId, workspaceId)) ?? [];
  const selectedId = selectedEnvironmentId(organizationId, workspaceId, environments);
  const selected = environments.find((e) => e.id === selectedId);
  const groupName = selected ? (groups.find((g) => g.id === selected.groupId)?.name ?? "") : "";
  const local = mapLocalVariables(useLocalEnv.getState().values, groupName, selected?.name ?? "");
  return { globals: useCollectionsStore.getState().scriptGlobals, inherited: inheritedVariables(chain), environment: environmentValues(selected), local, chain, selected };
}

/** The values a send of `request` resolves with now, in the workspace of `context`. */
export function currentVariables(request: Pick<RequestDraft, "id">, context: Context): VariableMap {
  const layers = variableLayers(request, context);
  return layeredVariables([layers.globals, layers.inherited, layers.environment, layers.local]);
}
