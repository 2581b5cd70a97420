// The writer: a collection snapshot as its set of YAML files, with folder directories and file
// names made from names, secrets masked, and everything it hides or places differently reported.
import type {
  CollectionSnapshot,
  EnvironmentRecord,
  FileSet,
  FolderRecord,
  FormatWarning,
  RequestRecord,
} from "./records";
import { formatTag } from "./records";
import { claimUnique, slug } from "./slug";
import { maskSecrets } from "./mask";
import { compareCodeUnits, recordText } from "./yamlText";
import { folderListingProblems } from "./listing";

export interface WriteOptions {
  /** Environments are written only when they are synced. */
  environments: boolean;
  /** The set goes to a linked folder: report the files its listing would leave out. */
  folderListing?: boolean;
}

export interface WriteResult {
  files: FileSet;
  warnings: FormatWarning[];
}

/** Deepest level (top-level folders are level 1) that still gets a directory. */
export const maxFolderLevel = 65;

/** The names "environments" and ".quelvar" at the top are the format's own. */
export const reservedTopNames: readonly string[] = ["environments", ".quelvar"];

function finiteOrder(order: number): number {
  return Number.isFinite(order) ? order : 0;
}

/** Visiting order of siblings: `order`, then id in code units. */
export function byOrderThenId<T extends { order: number; id: string }>(a: T, b: T): number {
  return finiteOrder(a.order) - finiteOrder(b.order) || compareCodeUnits(a.id, b.id);
}

function lastSegment(directory: string): string {
  return directory.slice(directory.lastIndexOf("/") + 1);
}

function joinPath(directory: string, name: string): string {
  return directory === "" ? name : `${directory}/${name}`;
}

/** Directory of every folder that gets one, in visiting order. */
function placeFolders(folders: readonly FolderRecord[]): Map<FolderRecord, string> {
  const ids = new Set(folders.map((folder) => folder.id));
  // null stands for the top, so that no folder id can be mistaken for it.
  const children = new Map<string | null, FolderRecord[]>();
  for (const folder of folders) {
    const parent = folder.parentId !== "" && ids.has(folder.parentId) ? folder.parentId : null;
    const group = children.get(parent) ?? [];
    group.push(folder);
    children.set(parent, group);
  }
  const placed = new Map<FolderRecord, string>();
  const placedIds = new Set<string>();
  const visit = (parent: string | null, directory: string, level: number): void => {
    if (level > maxFolderLevel) return;
    const taken = new Set(parent === null ? reservedTopNames : []);
    for (const folder of [...(children.get(parent) ?? [])].sort(byOrderThenId)) {
      if (placedIds.has(folder.id)) continue;
      placedIds.add(folder.id);
      const folderDirectory = joinPath(directory, claimUnique(slug(folder.name, "folder", folder.id), taken));
      placed.set(folder, folderDirectory);
      visit(folder.id, folderDirectory, level + 1);
    }
  };
  visit(null, "", 1);
  return placed;
}

function groupRequests(requests: readonly RequestRecord[], directoryOf: Map<string, string>): Map<string, RequestRecord[]> {
  const groups = new Map<string, RequestRecord[]>();
  for (const request of requests) {
    const directory = directoryOf.get(request.folderId) ?? "";
    const group = groups.get(directory) ?? [];
    group.push(request);
    groups.set(directory, group);
  }
  return groups;
}

function environmentText(environment: EnvironmentRecord): string {
  const variables = environment.variables.map((variable) =>
    variable.secret
      ? new Map<string, unknown>([["key", variable.key], ["secret", true]])
      : new Map<string, unknown>([["key", variable.key], ["value", variable.value ?? ""]]),
  );
  return recordText([
    ["format", formatTag],
    ["id", environment.id],
    ["name", environment.name],
    ["default", environment.isDefault === true ? true : undefined],
    ["variables", variables],
  ]);
}

export function writeFileSet(snapshot: CollectionSnapshot, options: WriteOptions): WriteResult {
  const warnings: FormatWarning[] = [];
  const written = new Map<string, string>();
  const { collection } = snapshot;

  const collectionSettings = maskSecrets(
    collection.settings,
    { entity: "collection", id: collection.id, name: collection.name, scope: "collection" },
    warnings,
  );
  written.set(
    "quelvar.yaml",
    recordText([
      ["format", formatTag],
      ["id", collection.id],
      ["name", collection.name],
      ["description", collection.description],
      ["settings", collectionSettings],
    ]),
  );

  const placed = placeFolders(snapshot.folders);
  const directoryOf = new Map<string, string>();
  for (const [folder, directory] of placed) {
    directoryOf.set(folder.id, directory);
    const settings = maskSecrets(
      folder.settings,
      { entity: "folder", id: folder.id, name: folder.name, scope: lastSegment(directory) },
      warnings,
    );
    written.set(
      `${directory}/_folder.yaml`,
      recordText([
        ["format", formatTag],
        ["id", folder.id],
        ["name", folder.name],
        ["order", folder.order],
        ["settings", settings],
      ]),
    );
  }
  // Nothing is dropped without a word: a folder too deep, orphaned or in a cycle gets no directory.
  for (const folder of snapshot.folders) {
    if (!placed.has(folder)) warnings.push({ kind: "folder-not-written", id: folder.id, name: folder.name });
  }

  for (const [directory, requests] of groupRequests(snapshot.requests, directoryOf)) {
    const taken = new Set<string>();
    for (const request of [...requests].sort(byOrderThenId)) {
      const fileSlug = claimUnique(slug(request.name, "request", request.id), taken);
      const settings = maskSecrets(
        request.settings,
        { entity: "request", id: request.id, name: request.name, scope: fileSlug },
        warnings,
      );
      written.set(
        joinPath(directory, `${fileSlug}.request.yaml`),
        recordText([
          ["format", formatTag],
          ["id", request.id],
          ["name", request.name],
          ["protocol", request.protocol],
          ["method", request.method],
          ["url", request.url],
          ["order", request.order],
          ["body", request.body],
          ["docs", request.docs],
          ["settings", settings],
        ]),
      );
    }
  }

  if (options.environments) {
    const taken = new Set<string>();
    const environments = [...snapshot.environments].sort(
      (a, b) => compareCodeUnits(a.name, b.name) || compareCodeUnits(a.id, b.id),
    );
    for (const environment of environments) {
      const fileSlug = claimUnique(slug(environment.name, "environment", environment.id), taken);
      written.set(`environments/${fileSlug}.env.yaml`, environmentText(environment));
    }
  }

  const files: FileSet = {};
  for (const path of [...written.keys()].sort(compareCodeUnits)) files[path] = written.get(path) as string;

  if (options.folderListing) {
    for (const problem of folderListingProblems(files)) warnings.push({ kind: "not-listable", ...problem });
  }
  return { files, warnings };
}
