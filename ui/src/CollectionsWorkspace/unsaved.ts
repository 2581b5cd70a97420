// Unsaved drafts across sessions, under "quelvar:unsaved-drafts:{org}:{ws}": the list written as
// drafts change (typed secrets never stored: they go back to the stored value), and the restore
// once the tree has loaded.
import { fromJson, toJson, type JsonValue } from "@bufbuild/protobuf";
import { type Request, RequestSchema } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { credentialPathKeys, draftIdPrefix, freshDraftId, isNoSecret, protocolLabels, requestCredentialFields, type ProtocolLabel, type RequestDraft } from "../requests/model";
import { readStored, removeStored, writeStored } from "../server/storage";
import type { CollectionsState, Target } from "./store";
import { unsavedTexts } from "./strings";
import type { TreeData } from "./tree";

export const maxStoredDrafts = 50;

export function unsavedKey(organizationId: string, workspaceId: string): string {
  return `quelvar:unsaved-drafts:${organizationId}:${workspaceId || "workspace-none"}`;
}

type DraftText = Omit<RequestDraft, "id">;

export interface StoredDraft {
  id: string;
  draft: DraftText;
  /** The stored request the draft started from, in the server API's JSON form. */
  base?: JsonValue;
  target?: Target;
  savedAt: string;
  /** A typed secret was left out when this entry was written. */
  secretsLeftOut?: boolean;
}

function valueAt(settings: unknown, keys: readonly string[]): unknown {
  let at = settings;
  for (const key of keys) {
    if (typeof at !== "object" || at === null || !Object.hasOwn(at, key)) return undefined;
    at = (at as Record<string, unknown>)[key];
  }
  return at;
}

function setAt(settings: Record<string, unknown>, keys: readonly string[], value: unknown): void {
  let at: Record<string, unknown> = settings;
  for (const key of keys.slice(0, -1)) {
    const next = at[key];
    if (typeof next !== "object" || next === null) return;
    at = next as Record<string, unknown>;
  }
  at[keys[keys.length - 1]] = value;
}

function parsed(text: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(text === "" ? "{}" : text);
    return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/**
 * The settings text to store: every credential field whose typed value is a secret and differs
 * from the stored request's goes back to the stored value (empty for a new draft).
 */
export function withoutTypedSecrets(settingsJson: string, baseSettingsJson: string | null): { settingsJson: string; leftOut: boolean } {
  const settings = parsed(settingsJson);
  if (settings === null) return { settingsJson, leftOut: false };
  const base = baseSettingsJson === null ? null : parsed(baseSettingsJson);
  let leftOut = false;
  for (const field of requestCredentialFields) {
    const keys = credentialPathKeys(field);
    const typed = valueAt(settings, keys);
    if (typeof typed !== "string" || isNoSecret(typed)) continue;
    const stored = base === null ? undefined : valueAt(base, keys);
    if (typed === stored) continue;
    setAt(settings, keys, typeof stored === "string" ? stored : "");
    leftOut = true;
  }
  return leftOut ? { settingsJson: JSON.stringify(settings), leftOut } : { settingsJson, leftOut };
}

/** The entries to store: dirty drafts of stored requests with their base, and open dirty new drafts with their target. */
export function entriesOf(state: Pick<CollectionsState, "drafts" | "dirty" | "bases" | "targets" | "openTabs">, savedAt: string): StoredDraft[] {
  const entries: StoredDraft[] = [];
  for (const [id, draft] of Object.entries(state.drafts)) {
    if (!state.dirty[id]) continue;
    const base = state.bases[id];
    const isNew = id.startsWith(draftIdPrefix);
    if (!base && !(isNew && state.openTabs.includes(id))) continue;
    const fields: DraftText = { name: draft.name, protocol: draft.protocol, method: draft.method, url: draft.url, body: draft.body, docsMarkdown: draft.docsMarkdown, settingsJson: draft.settingsJson };
    const safe = withoutTypedSecrets(fields.settingsJson, base ? base.settingsJson : null);
    const entry: StoredDraft = { id, draft: { ...fields, settingsJson: safe.settingsJson }, savedAt };
    if (base) entry.base = toJson(RequestSchema, base);
    else entry.target = state.targets[id] ?? { collectionId: "", folderId: "" };
    if (safe.leftOut) entry.secretsLeftOut = true;
    entries.push(entry);
  }
  return entries.slice(-maxStoredDrafts);
}

export function writeUnsaved(organizationId: string, workspaceId: string, entries: readonly StoredDraft[]): void {
  const key = unsavedKey(organizationId, workspaceId);
  if (entries.length === 0) removeStored(key);
  else writeStored(key, JSON.stringify(entries.slice(-maxStoredDrafts)));
}

const isText = (value: unknown): value is string => typeof value === "string";

function draftTextOf(value: unknown): DraftText | null {
  if (typeof value !== "object" || value === null) return null;
  const v = value as Record<string, unknown>;
  const fields = ["name", "method", "url", "body", "docsMarkdown", "settingsJson"] as const;
  if (!fields.every((f) => isText(v[f])) || !isText(v.protocol) || !(protocolLabels as readonly string[]).includes(v.protocol)) return null;
  return { name: v.name as string, protocol: v.protocol as ProtocolLabel, method: v.method as string, url: v.url as string, body: v.body as string, docsMarkdown: v.docsMarkdown as string, settingsJson: v.settingsJson as string };
}

/** The stored list; unreadable text counts as empty, entries without an id or a draft are skipped. */
export function readUnsaved(organizationId: string, workspaceId: string): StoredDraft[] {
  let value: unknown;
  try {
    value = JSON.parse(readStored(unsavedKey(organizationId, workspaceId)) ?? "[]");
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value.flatMap((item): StoredDraft[] => {
    if (typeof item !== "object" || item === null) return [];
    const v = item as Record<string, unknown>;
    const draft = draftTextOf(v.draft);
    if (!isText(v.id) || v.id === "" || draft === null) return [];
    const target = typeof v.target === "object" && v.target !== null ? (v.target as Record<string, unknown>) : null;
    return [
      {
        id: v.id,
        draft,
        base: v.base as JsonValue | undefined,
        target: target && isText(target.collectionId) && isText(target.folderId) ? { collectionId: target.collectionId, folderId: target.folderId } : undefined,
        savedAt: isText(v.savedAt) ? v.savedAt : "",
        secretsLeftOut: v.secretsLeftOut === true,
      },
    ];
  });
}

export interface Restored {
  drafts: Record<string, RequestDraft>;
  bases: Record<string, Request>;
  targets: Record<string, Target>;
  /** New drafts, which open in tabs. */
  newIds: string[];
  /** Every id that comes back (all marked unsaved). */
  ids: string[];
  secretsLeftOut: boolean;
}

function baseOf(value: JsonValue | undefined): Request | null {
  if (value === undefined || value === null) return null;
  try {
    return fromJson(RequestSchema, value, { ignoreUnknownFields: true });
  } catch {
    return null;
  }
}

/**
 * What comes back onto the loaded tree: a draft of a request that still exists goes onto it (its
 * stored base kept for the merge); one whose request is gone becomes a new draft aimed at its old
 * collection and folder; a new draft keeps its target. Drafts whose collection is gone go to the
 * first collection rather than being lost; with no collection at all they cannot come back.
 */
export function restorePlan(entries: readonly StoredDraft[], tree: TreeData, newId: () => string = freshDraftId): Restored {
  const plan: Restored = { drafts: {}, bases: {}, targets: {}, newIds: [], ids: [], secretsLeftOut: false };
  const requests = new Set([...tree.requests.values()].flat().map((r) => r.id));
  const collections = new Set(tree.collections.map((c) => c.id));
  const folders = new Set([...tree.folders.values()].flat().map((f) => f.id));
  const fallback = tree.collections[0]?.id;
  const place = (target: Target): Target | null => {
    if (collections.has(target.collectionId)) return { collectionId: target.collectionId, folderId: folders.has(target.folderId) ? target.folderId : "" };
    return fallback ? { collectionId: fallback, folderId: "" } : null;
  };
  for (const entry of entries) {
    const base = baseOf(entry.base);
    let id = entry.id;
    if (base && requests.has(entry.id)) {
      plan.bases[id] = base;
    } else {
      const target = place(base ? { collectionId: base.collectionId, folderId: base.folderId } : (entry.target ?? { collectionId: "", folderId: "" }));
      if (target === null) continue;
      id = base || !entry.id.startsWith(draftIdPrefix) ? newId() : entry.id;
      plan.targets[id] = target;
      plan.newIds.push(id);
    }
    plan.drafts[id] = { ...entry.draft, id };
    plan.ids.push(id);
    if (entry.secretsLeftOut) plan.secretsLeftOut = true;
  }
  return plan;
}

export function restoredMessage(plan: Restored): string | null {
  if (plan.ids.length === 0) return null;
  return unsavedTexts.restored(plan.ids.length) + (plan.secretsLeftOut ? unsavedTexts.secretsLeftOut : "");
}
