// The texts of the collection file format: errors, warnings' messages and the sync settings
// file's problems, layouts and first-write comments, kept in one place.

export const missingFileMessage = "missing";
export const notMappingMessage = "expected a YAML mapping";
export const defaultCollectionName = "Collection";

export function remoteInvalidMessage(files: ReadonlyArray<{ path: string; message: string }>): string {
  return `The repository has files Quelvar cannot read: ${files.map((file) => `${file.path} (${file.message})`).join(", ")}`;
}

export const tooDeepReason = "more than 32 folders deep";
export const tooLargeReason = "larger than 1 MB";

export function folderUnlistableMessage(files: ReadonlyArray<{ path: string; reason: string }>): string {
  return `The collection has files a linked folder cannot list: ${files.map((file) => `${file.path} (${file.reason})`).join(", ")}`;
}

// ".quelvar/sync.yaml"
export const syncConfigPath = ".quelvar/sync.yaml";

export const syncConfigText = {
  tooLarge: "the file is larger than 64 KB",
  notYaml: (firstLine: string) => `not valid YAML: ${firstLine}`,
  notMapping: "the file must be a mapping with a version key",
  unknownKey: (known: readonly string[]) => `unknown key (known keys: ${known.join(", ")})`,
  versionMissing: "is required; this version of Quelvar reads version 1",
  versionNotInteger: "must be the number 1",
  versionUnsupported: (version: number) => `version ${version} is not supported; this version of Quelvar reads version 1`,
  branchNotText: "must be a branch name",
  branchInvalid: (name: string) => `invalid branch name "${name}"`,
  notBool: "must be true or false",
  layoutUnknown: "must be one of single, monorepo, custom",
  collectionsNotList: "must be a list",
  tooManyCollections: "lists more than 200 collections",
  entryNotMapping: "must be a mapping with name and path",
  nameMissing: "is required: the collection's name",
  nameTooLong: "is longer than 200 characters",
  pathNotText: 'must be a folder of the repository, or "" for its root',
  pathBadCharacters: "backslashes and NUL are not allowed",
  pathNotClean: "path must be clean (no //, . or ..)",
  pathGit: ".git is not allowed",
  pathTooLong: "base path is too long",
  pathReserved: ".quelvar is kept for this file",
  idNotUuid: "must be a collection id (a UUID); leave it out when you write the file by hand",
  samePath: (path: string, otherName: string) => `${placeText(path)} is also the folder of "${otherName}"`,
  nestedPaths: (path: string, otherPath: string, otherName: string) =>
    `${placeText(path)} and ${placeText(otherPath)} ("${otherName}") are inside each other`,
  singleWithMore: (count: number) => `single is one collection in the repository, but collections lists ${count}`,
  secretsNotMapping: "must be a mapping with policy and allowedVariables",
  policyUnknown: "must be mask or refuse",
  allowedNotList: "must be a list of environment variable names",
  tooManyAllowed: "lists more than 500 names",
  allowedItemInvalid: "must be a variable name without spaces or braces",
  reviewNotMapping: "must be a mapping with summary and status",
} as const;

function placeText(path: string): string {
  return path === "" ? "the repository root" : path;
}

export const syncConfigUnreadable = ".quelvar/sync.yaml cannot be read; fix or remove it first.";
export const syncConfigCollectionsNotList = ".quelvar/sync.yaml: collections must be a list.";

export const syncConfigFirstLines = [
  "# Quelvar sync settings of this folder (docs: git-sync/repo-config.md).",
  "# Collections are synced with the folders listed here. Written by Quelvar; safe to edit by hand.",
] as const;

export const layoutTexts = {
  single: { label: "One collection per repository", hint: "The collection is the repository root." },
  monorepo: { label: "Folder per collection", hint: "Every collection gets its own folder under collections/." },
  custom: { label: "Custom path", hint: "Any folder of the repository." },
} as const;
