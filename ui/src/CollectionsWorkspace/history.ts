// What History says about a revision, and how one version compares with the current record.
import type { Request, RequestRevision } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { deepEqual } from "../disk/merge";
import { fieldLabel, fieldLabelList, parsedSettings } from "./requestMerge";
import { fieldLabels, historyTexts } from "./strings";

/** A server field name ("docs_markdown", "settings.http") as the path the labels read. */
export function changedFieldPath(field: string): string[] {
  if (field === "docs_markdown") return ["docs"];
  if (field === "sort_order") return ["position"];
  if (field.startsWith("settings.")) return ["settings", ...field.slice("settings.".length).split(".")];
  return [field];
}

export function revisionSummary(revision: Pick<RequestRevision, "client" | "restoredFrom" | "changedFields" | "version">): string {
  if (revision.client === "trash") return historyTexts.fromTrash;
  if (revision.restoredFrom > 0n) return historyTexts.restoredVersion(revision.restoredFrom);
  if (revision.changedFields.length > 0) {
    const labels = fieldLabelList(revision.changedFields.map(changedFieldPath));
    const shown = labels.slice(0, 4).join(", ");
    return historyTexts.changed(labels.length > 4 ? shown + historyTexts.andMore(labels.length - 4) : shown);
  }
  return revision.version === 1n ? historyTexts.created : historyTexts.saved;
}

export interface ComparedField {
  label: string;
  then: string;
  now: string;
}

type Compared = Pick<Request, "name" | "method" | "url" | "body" | "docsMarkdown" | "settingsJson">;

/** Name, Method, URL, Body, Docs, then each settings section as two-space JSON, where they differ. */
export function compareVersions(version: Compared, current: Compared): ComparedField[] {
  const rows: ComparedField[] = [];
  const plain: Array<[string, string, string]> = [
    [fieldLabels.name, version.name, current.name],
    [fieldLabels.method, version.method, current.method],
    [fieldLabels.url, version.url, current.url],
    [fieldLabels.body, version.body, current.body],
    [fieldLabels.docs, version.docsMarkdown, current.docsMarkdown],
  ];
  for (const [label, then, now] of plain) if (then !== now) rows.push({ label, then, now });
  const [was, is] = [parsedSettings(version.settingsJson), parsedSettings(current.settingsJson)];
  for (const key of [...new Set([...Object.keys(was), ...Object.keys(is)])]) {
    if (deepEqual(was[key], is[key])) continue;
    const json = (value: unknown) => (value === undefined ? "" : JSON.stringify(value, null, 2));
    rows.push({ label: fieldLabel(["settings", key]), then: json(was[key]), now: json(is[key]) });
  }
  return rows;
}
