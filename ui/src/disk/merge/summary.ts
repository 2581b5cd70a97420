// Summary entries between the snapshot before a sync and the one after: what was added, changed
// or removed, where it sits, readable details, and credentials typed in where a variable belongs.
import type { FolderRecord, RequestRecord } from "../format/records";
import { isMapping } from "../format/yamlText";
import type { ChangeKind } from "./changes";
import type { MergeEntity } from "./conflicts";
import { ownValue } from "./equal";
import { type KeyedEnvironment, keyedEnvironment } from "./keyed";
import { settingsLabels } from "./settingsLabels";
import { type SnapshotInput, type SnapshotLists, byId, snapshotLists, textOf } from "./snapshots";
import { sortedJson } from "./sortedJson";
import { detailTexts as texts } from "./strings";

export interface SummaryEntry {
  entity: MergeEntity;
  id: string;
  name: string;
  change: ChangeKind;
  /** A request's HTTP method, or its protocol's name for other protocols; "" for the rest. */
  method: string;
  /** The path of the folder that holds it, folder names joined with " / "; "" at the top. */
  where: string;
  details: string[];
  credentials: string[];
}

const maxListedKeys = 12;
const maxChainSteps = 64;

// Matched anywhere in a header's or variable's name, in any case.
const credentialName = /authorization|cookie|token|secret|password|passwd|api[-_]?key|session|signature|credential|private[-_]?key/i;
// Not the collection files' rule: any "{{", something other than "}", "}}" counts here.
const reference = /\{\{[^}]+\}\}/;

function isTypedCredential(name: string, value: unknown): boolean {
  return typeof value === "string" && value.trim() !== "" && credentialName.test(name) && !reference.test(value);
}

const differs = (a: unknown, b: unknown) => sortedJson(a) !== sortedJson(b);

export function summaryEntries(beforeSnapshot: SnapshotInput, afterSnapshot: SnapshotInput): SummaryEntry[] {
  const before = snapshotLists(beforeSnapshot);
  const after = snapshotLists(afterSnapshot);
  return [
    ...collectionEntries(before, after),
    ...listEntries(before.folders, after.folders, (old, now, change) => folderEntry(before, after, old, now, change)),
    ...listEntries(before.requests, after.requests, (old, now, change) => requestEntry(before, after, old, now, change)),
    ...listEntries(before.environments.map(keyedEnvironment), after.environments.map(keyedEnvironment), environmentEntry),
  ];
}

type Build<T> = (old: T | undefined, now: T | undefined, change: ChangeKind) => SummaryEntry | undefined;

function listEntries<T extends { id: string }>(before: readonly T[], after: readonly T[], build: Build<T>): SummaryEntry[] {
  const [was, is] = [byId(before), byId(after)];
  const entries: Array<SummaryEntry | undefined> = [];
  for (const record of after) {
    const old = was.get(record.id);
    if (!old) entries.push(build(undefined, record, "added"));
    else if (differs(old, record)) entries.push(build(old, record, "modified"));
  }
  for (const record of before) if (!is.has(record.id)) entries.push(build(record, undefined, "deleted"));
  return entries.filter((entry): entry is SummaryEntry => entry !== undefined);
}

function entry(entity: MergeEntity, record: { id: string; name?: unknown }, change: ChangeKind, fields: Partial<SummaryEntry> = {}): SummaryEntry {
  return { entity, id: record.id, name: textOf(record.name), change, method: "", where: "", details: [], credentials: [], ...fields };
}

function collectionEntries(before: SnapshotLists, after: SnapshotLists): SummaryEntry[] {
  const [old, now] = [before.collection, after.collection];
  if (!old || !now || !differs(old, now)) return [];
  const hadContent =
    before.folders.length > 0 ||
    before.requests.length > 0 ||
    before.environments.length > 0 ||
    (isMapping(old.settings) && Object.keys(old.settings).length > 0);
  if (!hadContent) return [];
  const details = [...renamed(old, now)];
  if (differs(old.description, now.description)) details.push(texts.description);
  details.push(...settingsLabels(old.settings, now.settings));
  return [entry("collection", now, "modified", { details })];
}

function renamed(old: { name?: unknown }, now: { name?: unknown }): string[] {
  return textOf(old.name) === textOf(now.name) ? [] : [texts.renamedFrom(shortName(textOf(old.name)))];
}

function moved(snapshot: SnapshotLists, oldParent: unknown, newParent: unknown): string[] {
  if (textOf(oldParent) === textOf(newParent)) return [];
  const path = folderPath(snapshot, textOf(newParent));
  return [path === "" ? texts.movedToTop : texts.movedTo(path)];
}

/** The names from the top of the collection down to the folder, joined with " / ". */
function folderPath(snapshot: SnapshotLists, folderId: string): string {
  const folders = byId(snapshot.folders);
  const names: string[] = [];
  const seen = new Set<string>();
  let id = folderId;
  while (id !== "" && !seen.has(id) && names.length < maxChainSteps) {
    const folder = folders.get(id);
    if (!folder) break;
    seen.add(id);
    names.unshift(shortName(textOf(folder.name)));
    id = textOf(folder.parentId);
  }
  return names.join(" / ");
}

function folderEntry(before: SnapshotLists, after: SnapshotLists, old: FolderRecord | undefined, now: FolderRecord | undefined, change: ChangeKind) {
  const record = (now ?? old)!;
  const where = folderPath(now ? after : before, textOf(record.parentId));
  if (!old || !now) return entry("folder", record, change, { where });
  const details = [...renamed(old, now), ...moved(after, old.parentId, now.parentId), ...settingsLabels(old.settings, now.settings)];
  return details.length === 0 ? undefined : entry("folder", now, change, { where, details });
}

function requestMethod(request: RequestRecord): string {
  const protocol = textOf(request.protocol);
  return protocol === "HTTP" || protocol === "" ? textOf(request.method) : protocol;
}

function headerCredentials(request: RequestRecord): string[] {
  const headers = ownValue(ownValue(request.settings, "http"), "headers");
  const found: string[] = [];
  for (const header of Array.isArray(headers) ? headers : []) {
    const name = textOf(ownValue(header, "key")).trim();
    if (isTypedCredential(name, ownValue(header, "value"))) found.push(texts.headerCredential(name));
  }
  return [...new Set(found)];
}

function requestEntry(before: SnapshotLists, after: SnapshotLists, old: RequestRecord | undefined, now: RequestRecord | undefined, change: ChangeKind) {
  const record = (now ?? old)!;
  const fields = {
    method: requestMethod(record),
    where: folderPath(now ? after : before, textOf(record.folderId)),
    credentials: now ? headerCredentials(now) : [],
  };
  if (!old || !now) return entry("request", record, change, fields);
  const details = [...renamed(old, now), ...moved(after, old.folderId, now.folderId)];
  if (textOf(old.protocol) !== textOf(now.protocol)) details.push(texts.protocol(textOf(old.protocol), textOf(now.protocol)));
  if (textOf(old.method) !== textOf(now.method)) details.push(texts.method(textOf(old.method), textOf(now.method)));
  if (differs(old.url, now.url)) details.push(texts.url);
  if (differs(old.body, now.body)) details.push(texts.body);
  if (differs(old.docs, now.docs)) details.push(texts.documentation);
  details.push(...settingsLabels(old.settings, now.settings));
  return details.length === 0 ? undefined : entry("request", now, change, { ...fields, details });
}

function keyList(keys: readonly string[]): string {
  const shown = keys.slice(0, maxListedKeys).join(", ");
  return keys.length > maxListedKeys ? shown + texts.andMore(keys.length - maxListedKeys) : shown;
}

function environmentCredentials(environment: KeyedEnvironment): string[] {
  return Object.keys(environment.variables)
    .filter((key) => {
      const variable = environment.variables[key];
      return !variable.secret && isTypedCredential(key, variable.value);
    })
    .map(texts.variableCredential);
}

function environmentEntry(old: KeyedEnvironment | undefined, now: KeyedEnvironment | undefined, change: ChangeKind): SummaryEntry {
  const record = (now ?? old)!;
  const credentials = now ? environmentCredentials(now) : [];
  if (!old || !now) return entry("environment", record, change, { credentials });
  const details = [...renamed(old, now)];
  if (Boolean(old.isDefault) !== Boolean(now.isDefault)) details.push(now.isDefault ? texts.nowDefault : texts.noLongerDefault);
  const [was, is] = [old.variables, now.variables];
  const kept = Object.keys(is).filter((key) => Object.hasOwn(was, key));
  const lists: Array<[string, string[]]> = [
    [texts.variablesAdded, Object.keys(is).filter((key) => !Object.hasOwn(was, key))],
    [texts.variablesRemoved, Object.keys(was).filter((key) => !Object.hasOwn(is, key))],
    [texts.valuesChanged, kept.filter((key) => !was[key].secret && !is[key].secret && was[key].value !== is[key].value)],
    [texts.nowSecret, kept.filter((key) => !was[key].secret && is[key].secret)],
    [texts.noLongerSecret, kept.filter((key) => was[key].secret && !is[key].secret)],
  ];
  for (const [lead, keys] of lists) if (keys.length > 0) details.push(lead + keyList(keys));
  return entry("environment", now, change, { details, credentials });
}

/** Blanks collapsed and trimmed; beyond 120 characters the 120th becomes "…". */
export function shortName(name: string): string {
  const collapsed = name.replace(/\s+/g, " ").trim();
  return collapsed.length > 120 ? `${collapsed.slice(0, 119)}…` : collapsed;
}
