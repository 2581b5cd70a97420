// What the environments ask the server to do: create an environment (and its group), update a
// group, delete an environment, set, re-mark and remove variables of the selected one, and save
// collection and folder variables, also those that scripts changed. The lists are reloaded after
// every change, failed ones too, so the view never shows a value the server did not store.
import type { Collection, Environment, EnvironmentGroup, Folder } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { readScopeSettings } from "../../requests/model";
import { hasPermission } from "../../server/auth/store";
import { quelvarClient } from "../../server/clients";
import { cachedTree, environmentGroupsQuery, environmentsQuery, queryKeys } from "../data";
import { uniqueName } from "../names";
import { type Context, updateScope } from "../operations";
import { addIssue, placeOf, reportServerError, setStatus } from "../store";
import { currentServerPlace } from "../issues";
import { noEnvironment, requestChain, selectedEnvironmentId } from "../editor/variables";
import { groupOf } from "./model";
import { isSecretName } from "./secrets";
import { recordScriptRun, selectEnvironment } from "./selection";
import { environmentFailures, environmentTexts as t, permissionIssue } from "./strings";
import { settingsWithVariables, writeBackPlan } from "./writeBack";
import { useLocalEnv } from "./localEnv";

export const environmentWritePermission = "quelvar:environments:write";
export const canWriteEnvironments = (): boolean => hasPermission(environmentWritePermission);

type Failure = keyof typeof environmentFailures;
function report(failure: Failure, error: unknown): void {
  const [message, code] = environmentFailures[failure];
  reportServerError(message, error, code);
}

export function groupsOf(context: Context): EnvironmentGroup[] {
  return context.client.getQueryData<EnvironmentGroup[]>(queryKeys.environmentGroups(context.organizationId, context.workspaceId)) ?? [];
}

export function environmentsOf(context: Context): Environment[] {
  return context.client.getQueryData<Environment[]>(queryKeys.environments(context.organizationId, context.workspaceId)) ?? [];
}

export function selectedEnvironment(context: Context): Environment | undefined {
  const environments = environmentsOf(context);
  const id = selectedEnvironmentId(context.organizationId, context.workspaceId, environments);
  return environments.find((e) => e.id === id);
}

/** Both lists read again from the server. */
export async function reloadEnvironments(context: Context): Promise<void> {
  const { client, organizationId, workspaceId } = context;
  // A failed reload leaves the lists as they were; the change's own failure was reported.
  await Promise.allSettled([
    client.fetchQuery({ ...environmentGroupsQuery(organizationId, workspaceId), staleTime: 0 }),
    client.fetchQuery({ ...environmentsQuery(organizationId, workspaceId), staleTime: 0 }),
  ]);
}

/** Without the write permission: the status text and the issue; true when writing may go on. */
function mayWrite(text: string = t.noWritePermission): boolean {
  if (canWriteEnvironments()) return true;
  setStatus(text, "error");
  addIssue({ ...permissionIssue, severity: "error", source: currentServerPlace().address });
  return false;
}

/** The loaded group of that name (any case), or a new one saved with no keys; null when that failed. */
async function groupNamed(context: Context, name: string): Promise<EnvironmentGroup | null> {
  const found = groupsOf(context).find((g) => g.name.toLowerCase() === name.toLowerCase());
  if (found) return found;
  const { group } = await quelvarClient().saveEnvironmentGroup({
    group: { organizationId: context.organizationId, workspaceId: context.workspaceId, name, variableKeys: [] },
  });
  return group ?? null;
}

/**
 * A new environment with no variables, its name made unique, in the named group (the selected
 * environment's group when none is given, "No group" without one), then selected.
 */
export async function createEnvironment(context: Context, typedName: string, groupName?: string): Promise<Environment | null> {
  if (!mayWrite()) return null;
  const environments = environmentsOf(context);
  const name = uniqueName(typedName.trim() || t.newEnvironment, environments.map((e) => e.name));
  const current = selectedEnvironment(context);
  const wanted = (groupName ?? (current ? groupOf(groupsOf(context), current.groupId).name : t.noGroup)).trim() || t.noGroup;
  try {
    const group = await groupNamed(context, wanted);
    if (!group || group.id === "") throw new Error(t.groupRequired);
    const { environment } = await quelvarClient().saveEnvironment({
      environment: { organizationId: context.organizationId, workspaceId: context.workspaceId, groupId: group.id, name, variables: [] },
    });
    if (!environment) throw new Error(t.groupRequired);
    await reloadEnvironments(context);
    selectEnvironment(context.organizationId, context.workspaceId, environment.id);
    setStatus(t.created(name, group.name), "success");
    return environment;
  } catch (error) {
    report("create", error);
    await reloadEnvironments(context);
    return null;
  }
}

/** "host, tenantId\napiKey" → the keys, trimmed, blanks dropped, each once. */
export function keyList(text: string): string[] {
  return [...new Set(text.split(/[\r\n,]+/).map((k) => k.trim()).filter((k) => k !== ""))];
}

/** The group renamed and its key pool replaced; false with the reason on the status line. */
export async function updateGroup(context: Context, group: EnvironmentGroup, typedName: string, keysText: string): Promise<boolean> {
  const name = typedName.trim();
  if (name === "") {
    setStatus(t.groupNameRequired, "error");
    return false;
  }
  if (groupsOf(context).some((g) => g.id !== group.id && g.name.toLowerCase() === name.toLowerCase())) {
    setStatus(t.groupExists(name), "error");
    return false;
  }
  if (!mayWrite()) return false;
  try {
    await quelvarClient().saveEnvironmentGroup({ group: { ...group, name, variableKeys: keyList(keysText) } });
    setStatus(t.groupUpdated(name), "success");
    return true;
  } catch (error) {
    report("updateGroup", error);
    return false;
  } finally {
    await reloadEnvironments(context);
  }
}

export async function deleteEnvironment(context: Context, environment: Environment): Promise<boolean> {
  if (!mayWrite()) return false;
  const { client, organizationId, workspaceId } = context;
  client.setQueryData<Environment[]>(queryKeys.environments(organizationId, workspaceId), (list) => (list ?? []).filter((e) => e.id !== environment.id));
  if (selectedEnvironmentId(organizationId, workspaceId) === environment.id) selectEnvironment(organizationId, workspaceId, noEnvironment);
  try {
    await quelvarClient().deleteEnvironment({ id: environment.id });
    setStatus(t.deleted(environment.name), "success");
    return true;
  } catch (error) {
    report("remove", error);
    return false;
  } finally {
    await reloadEnvironments(context);
  }
}

export interface VariableWrite {
  key: string;
  value: string;
  /** Given by the user; else the key's current flag; else the default by name. */
  secret?: boolean;
  /** A row being added (it says so; a blank name is refused aloud). */
  adding?: boolean;
}

/** The selected environment's variable set: locally at once, the group's key pool kept, then saved. */
export async function setVariable(context: Context, write: VariableWrite): Promise<boolean> {
  const environment = selectedEnvironment(context);
  if (!environment) {
    if (write.adding) setStatus(t.selectFirst, "error");
    return false;
  }
  if (!mayWrite()) return false;
  const key = write.key.trim();
  if (key === "") {
    if (write.adding) setStatus(t.variableNameRequired, "error");
    return false;
  }
  const current = environment.variables.find((v) => v.key === key);
  const secret = write.secret ?? current?.isSecret ?? isSecretName(key);
  const { client, organizationId, workspaceId } = context;
  client.setQueryData<Environment[]>(queryKeys.environments(organizationId, workspaceId), (list) =>
    (list ?? []).map((e) => {
      if (e.id !== environment.id) return e;
      const variable = { ...(current ?? { environmentId: e.id, updatedAt: "" }), key, value: write.value, isSecret: secret } as Environment["variables"][number];
      const variables = current ? e.variables.map((v) => (v.key === key ? variable : v)) : [...e.variables, variable];
      return { ...e, variables };
    }),
  );
  let stage: Failure = "updateGroup";
  try {
    const group = groupsOf(context).find((g) => g.id === environment.groupId);
    if (group && !group.variableKeys.includes(key)) {
      await quelvarClient().saveEnvironmentGroup({ group: { ...group, variableKeys: [...new Set([...group.variableKeys, key])] } });
    }
    stage = "saveVariable";
    await quelvarClient().saveEnvironmentVariable({ variable: { environmentId: environment.id, key, value: write.value, isSecret: secret } });
    if (write.adding) setStatus(t.variableAdded(key, environment.name), "success");
    return true;
  } catch (error) {
    report(stage, error);
    return false;
  } finally {
    await reloadEnvironments(context);
  }
}

export function toggleSecret(context: Context, key: string): Promise<boolean> {
  const variable = selectedEnvironment(context)?.variables.find((v) => v.key === key);
  if (!variable) return Promise.resolve(false);
  return setVariable(context, { key, value: variable.value, secret: !variable.isSecret });
}

/** The group keeps a key while the open request uses it or another environment of it defines it. */
export function keepsKey(key: string, environment: Environment, environments: readonly Environment[], usedByOpenRequest: boolean): boolean {
  if (usedByOpenRequest) return true;
  return environments.some((e) => e.id !== environment.id && e.groupId === environment.groupId && e.variables.some((v) => v.key === key));
}

export async function removeVariable(context: Context, key: string, usedByOpenRequest: boolean): Promise<boolean> {
  const environment = selectedEnvironment(context);
  if (!environment) return false;
  if (!mayWrite(t.noRemovePermission)) return false;
  const { client, organizationId, workspaceId } = context;
  const environments = environmentsOf(context);
  client.setQueryData<Environment[]>(queryKeys.environments(organizationId, workspaceId), (list) =>
    (list ?? []).map((e) => (e.id === environment.id ? { ...e, variables: e.variables.filter((v) => v.key !== key) } : e)),
  );
  let stage: Failure = "updateGroup";
  try {
    const group = groupsOf(context).find((g) => g.id === environment.groupId);
    if (group && group.variableKeys.includes(key) && !keepsKey(key, environment, environments, usedByOpenRequest)) {
      await quelvarClient().saveEnvironmentGroup({ group: { ...group, variableKeys: group.variableKeys.filter((k) => k !== key) } });
    }
    stage = "deleteVariable";
    await quelvarClient().deleteEnvironmentVariable({ environmentId: environment.id, key });
    setStatus(t.variableRemoved(key, environment.name), "success");
    return true;
  } catch (error) {
    report(stage, error);
    return false;
  } finally {
    await reloadEnvironments(context);
  }
}

export interface ScopeRef {
  kind: "collection" | "folder";
  id: string;
}

function loadedScope(context: Context, scope: ScopeRef): Collection | Folder | undefined {
  const tree = cachedTree(context.client, context.organizationId, context.workspaceId);
  if (scope.kind === "collection") return tree.collections.find((c) => c.id === scope.id);
  for (const folders of tree.folders.values()) {
    const found = folders.find((f) => f.id === scope.id);
    if (found) return found;
  }
  return undefined;
}

/** One collection or folder variable saved with the scope's update rule. */
export async function writeScopeVariable(context: Context, scope: ScopeRef, key: string, value: string): Promise<boolean> {
  const loaded = loadedScope(context, scope);
  const name = key.trim();
  if (!loaded || name === "") return false;
  const variables = Object.assign(Object.create(null) as Record<string, string>, readScopeSettings(loaded.settingsJson).variables, { [name]: value });
  const saved = await updateScope<Collection | Folder>(context, loaded, { settingsJson: settingsWithVariables(loaded.settingsJson, variables) }, t.scopeSaved(name, loaded.name));
  return saved !== null;
}

/**
 * After a script run of `requestId`: every inherited variable whose value the scripts changed is
 * saved to the nearest scope that defines it, each scope once. The number written back, or 0.
 */
export async function writeBackScriptChanges(context: Context, requestId: string, changed: Readonly<Record<string, string>>): Promise<number> {
  const chain = requestChain(cachedTree(context.client, context.organizationId, context.workspaceId), placeOf(requestId));
  const environment = selectedEnvironment(context);
  const shadowed = new Set([...(environment?.variables.map((v) => v.key) ?? []), ...Object.keys(useLocalEnv.getState().values)]);
  const plan = writeBackPlan(chain, changed, shadowed);
  let written = 0;
  for (const write of plan) {
    const loaded = loadedScope(context, { kind: write.scope.kind, id: write.scope.id });
    if (!loaded) continue;
    const saved = await updateScope<Collection | Folder>(context, loaded, { settingsJson: settingsWithVariables(loaded.settingsJson, write.variables) }, t.writtenBack(0));
    if (saved) written += write.changed.length;
  }
  if (written > 0) setStatus(t.writtenBack(written), "success");
  return written;
}

/**
 * What a send does after its scripts ran (the run step's outcome): the names they set go to the
 * variables panel, and the inherited variables they changed are written back to their scopes.
 */
export function afterScriptRun(
  context: Context,
  requestId: string,
  outcome: { result: { variablesSet: readonly string[] }; state: { scriptVariables: Readonly<Record<string, string>> } },
): Promise<number> {
  recordScriptRun(requestId, outcome.result.variablesSet);
  return writeBackScriptChanges(context, requestId, outcome.state.scriptVariables);
}
