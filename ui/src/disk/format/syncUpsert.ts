// Writing one collection into ".quelvar/sync.yaml" through the YAML document, so that the comments,
// blank lines and key order people wrote stay as they are; a file that already lists the
// collection is left byte for byte.
import YAML, { isMap, isScalar, isSeq, type Node, type Pair, type YAMLMap } from "yaml";
import { isUuid } from "./syncConfig";
import { syncConfigCollectionsNotList, syncConfigFirstLines, syncConfigUnreadable } from "./strings";
import { yamlText, yamlWriteOptions } from "./yamlText";

export interface SyncEntryInput {
  name: string;
  /** The collection's folder in the repository, "" for its root. */
  path: string;
  /** Written only when it is a UUID. */
  id?: string;
  /** Environments are synced. */
  environments: boolean;
}

export interface UpsertResult {
  text: string;
  /** False when the file already listed the collection; `text` is then the file unchanged. */
  changed: boolean;
}

function entryNode(entry: SyncEntryInput): Map<string, unknown> {
  const node = new Map<string, unknown>([
    ["name", entry.name],
    ["path", entry.path],
  ]);
  if (isUuid(entry.id)) node.set("id", entry.id.toLowerCase());
  if (entry.environments) node.set("environments", true);
  return node;
}

function scalarValue(node: unknown): unknown {
  return isScalar(node) ? node.value : node;
}

function scalarText(node: unknown): string {
  const plain = scalarValue(node);
  return typeof plain === "string" || typeof plain === "number" || typeof plain === "boolean" ? String(plain) : "";
}

function trimSlashes(path: string): string {
  return path.replace(/^\/+|\/+$/g, "");
}

// A sequence written flush with its key ("collections:\n- name: …") keeps that form.
function sequencesIndented(text: string, collections: Pair<unknown, unknown> | undefined): boolean {
  const key = collections?.key as Node | undefined;
  const value = collections?.value as Node | undefined;
  if (!key?.range || !value?.range || !isSeq(value) || value.flow) return true;
  const column = (offset: number): number => offset - (text.lastIndexOf("\n", offset - 1) + 1);
  return column(value.range[0]) > column(key.range[0]);
}

export function upsertSyncConfigEntry(textOrNull: string | null, entry: SyncEntryInput): UpsertResult {
  const wanted = entryNode(entry);
  if (textOrNull === null || textOrNull.trim() === "") {
    const body = yamlText(
      new Map<string, unknown>([
        ["version", 1],
        ["layout", entry.path === "" ? "single" : "monorepo"],
        ["collections", [wanted]],
      ]),
    );
    return { text: `${syncConfigFirstLines.join("\n")}\n${body}`, changed: true };
  }

  const text = textOrNull;
  const document = YAML.parseDocument(text);
  if (document.errors.length > 0 || !isMap(document.contents)) throw new Error(syncConfigUnreadable);
  const top = document.contents as YAMLMap<unknown, unknown>;
  const collectionsPair = top.items.find((pair) => scalarText(pair.key) === "collections");

  if (collectionsPair === undefined) {
    top.set("collections", document.createNode([wanted]));
  } else {
    const collections = collectionsPair.value;
    if (!isSeq(collections)) throw new Error(syncConfigCollectionsNotList);
    const id = wanted.get("id") as string | undefined;
    const path = entry.path;
    const existing = collections.items.find(
      (item): item is YAMLMap<unknown, unknown> =>
        isMap(item) &&
        ((id !== undefined && scalarText(item.get("id", true)).toLowerCase() === id) ||
          trimSlashes(scalarText(item.get("path", true))) === path),
    );
    if (existing === undefined) {
      collections.add(document.createNode(wanted));
    } else {
      const same =
        scalarText(existing.get("name", true)) === entry.name &&
        scalarText(existing.get("id", true)).toLowerCase() === (id ?? "") &&
        trimSlashes(scalarText(existing.get("path", true))) === path &&
        (scalarValue(existing.get("environments", true)) === true) === entry.environments;
      if (same) return { text, changed: false };
      // Replaced in place, so that the comments on the entry's lines stay with it.
      for (const pair of [...existing.items]) {
        const key = scalarText(pair.key);
        if (!wanted.has(key)) existing.delete(pair.key);
      }
      for (const [key, value] of wanted) existing.set(key, value);
    }
  }
  const indentSeq = sequencesIndented(text, collectionsPair);
  return { text: document.toString({ ...yamlWriteOptions, indentSeq }), changed: true };
}

