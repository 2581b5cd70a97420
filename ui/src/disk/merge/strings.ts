// The texts of merging and change summaries: the details and labels of summary entries, the
// summary texts and messages, and the conflict view's descriptions, choices and messages.
import { countOf } from "../../shell/strings";
import type { ChangeKind } from "./changes";
import type { MergeEntity } from "./conflicts";

export const changeWords: Record<ChangeKind, string> = { added: "added", modified: "changed", deleted: "removed" };

export const entityNouns: Record<MergeEntity, { one: string; many: string }> = {
  request: { one: "request", many: "requests" },
  folder: { one: "folder", many: "folders" },
  environment: { one: "environment", many: "environments" },
  collection: { one: "collection", many: "collections" },
};

export const detailTexts = {
  renamedFrom: (oldName: string) => `renamed from "${oldName}"`,
  movedTo: (path: string) => `moved to "${path}"`,
  movedToTop: "moved to the top of the collection",
  protocol: (from: string, to: string) => `protocol ${from} → ${to}`,
  method: (from: string, to: string) => `method ${from || "none"} → ${to || "none"}`,
  url: "URL",
  body: "body",
  documentation: "documentation",
  description: "description",
  nowDefault: "now the default",
  noLongerDefault: "no longer the default",
  variablesAdded: "variables added: ",
  variablesRemoved: "variables removed: ",
  valuesChanged: "values changed: ",
  nowSecret: "now secret: ",
  noLongerSecret: "no longer secret: ",
  andMore: (n: number) => ` and ${n} more`,
  headerCredential: (name: string) => `${name} header`,
  variableCredential: (key: string) => `variable ${key}`,
} as const;

export const settingsLabelTexts = {
  auth: "auth",
  authChange: (from: string, to: string) => `auth (${from} → ${to})`,
  noAuthMode: "none",
  script: (readableKey: string) => (readableKey.endsWith("script") ? readableKey : `${readableKey} script`),
  queryParameters: "query parameters",
  nested: (readableLastKey: string, firstKey: string) => `${readableLastKey} (${firstKey} settings)`,
  top: (readableKey: string) => `${readableKey} settings`,
  more: (n: number) => `${countOf(n, "more setting", "more settings")}`,
} as const;

export const sentenceTexts = {
  collectionChanged: "collection settings changed",
  credentialsPresent: "credentials present",
  noChanges: "no changes to the collection",
} as const;

export const summaryTexts = {
  markdownHeading: "### Change summary",
  groupTitles: { collection: "Collection", request: "Requests", folder: "Folders", environment: "Environments" } as Record<MergeEntity, string>,
  credentialsParagraph: (objects: number) =>
    `**Credentials present:** ${objects === 1 ? "one object holds" : `${objects} objects hold`} a typed value where a credential goes. It will be readable in the repository; use a {{variable}} or a secret variable.`,
  markdownCredentials: (list: string) => ` — **credentials present** (${list})`,
  plainHeading: "Change summary: ",
  plainCredentials: (list: string) => ` [credentials present: ${list}]`,
  more: (n: number) => `…and ${n} more ${n === 1 ? "change" : "changes"}; the sync history in Quelvar lists them all.`,
} as const;

export const messageTexts = {
  summaryMarker: "\n\nChange summary: ",
  push: (name: string) => `Update ${name} from Quelvar`,
  restore: (name: string, revision: string) => `Restore ${name} to ${revision} from Quelvar`,
  added: (n: number) => `${n} added`,
  changed: (n: number) => `${n} changed`,
  deleted: (n: number) => `${n} deleted`,
} as const;

/** "folder" for a linked folder, "bucket" for a storage bucket, "repository" otherwise. */
export type PlaceWord = "folder" | "bucket" | "repository";

export const conflictTexts = {
  deletedHere: (place: PlaceWord) => `deleted here, changed in the ${place}`,
  deletedThere: (place: PlaceWord) => `changed here, deleted in the ${place}`,
  chooseSide: "Choose one of the two sides: one of them deleted this.",
  here: "here",
  there: (place: PlaceWord) => `the ${place}`,
  typed: "a merged value",
  typedLabel: (field: string) => `Merged value of ${field}`,
  notJson: 'This field is not text: type valid JSON, for example 30, true or ["a", "b"].',
  wrongType: (types: readonly string[]) => `Type a ${types.join(" or ")}, like the two sides.`,
  empty: "(empty)",
  cut: "…",
  entities: { collection: "Collection", folder: "Folder", request: "Request", environment: "Environment" } as Record<MergeEntity, string>,
  unnamed: "(no name)",
  listLabel: "Conflicts",
} as const;
