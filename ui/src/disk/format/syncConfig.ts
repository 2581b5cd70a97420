// ".quelvar/sync.yaml", the sync settings of a repository or linked folder: reading and checking a
// file that people also write by hand (every problem names its key), and the collection layouts.
import { utf8Length } from "../../support/utf8";
import { shortSlug } from "./slug";
import { layoutTexts, syncConfigText as says } from "./strings";
import { isMapping, parseYaml } from "./yamlText";

export const syncLayouts = ["single", "monorepo", "custom"] as const;
export type SyncLayout = (typeof syncLayouts)[number];

/** The layouts as the interface offers them, with their labels and hints. */
export const syncLayoutChoices: ReadonlyArray<{ value: SyncLayout; label: string; hint: string }> = syncLayouts.map(
  (value) => ({ value, ...layoutTexts[value] }),
);

export interface SyncCollectionEntry {
  name: string;
  /** Folder of the repository, "" for its root. */
  path: string;
  /** A collection UUID, lower-cased; absent when the file names none. */
  id?: string;
  environments: boolean;
}

export interface SyncSettings {
  version: number | null;
  defaultBranch: string | null;
  pullRequests: boolean;
  layout: SyncLayout | null;
  collections: SyncCollectionEntry[];
  secretsPolicy: "mask" | "refuse";
  allowedVariables: string[];
  reviewSummary: boolean;
  reviewStatus: boolean;
}

export interface SyncConfigProblem {
  /** The key the problem is about, such as "collections[0].path"; "" for the file as a whole. */
  path: string;
  message: string;
}

export interface SyncConfig {
  state: "valid" | "invalid" | "missing";
  problems: SyncConfigProblem[];
  settings: SyncSettings;
}

export const syncConfigMaxBytes = 65_536;
const maxCollections = 200;
const maxNameCharacters = 200;
const maxPathCharacters = 512;
const maxAllowedVariables = 500;

const knownKeys = {
  top: ["version", "defaultBranch", "pullRequests", "layout", "collections", "secrets", "review"],
  collection: ["name", "path", "id", "environments"],
  secrets: ["policy", "allowedVariables"],
  review: ["summary", "status"],
} as const;

const uuidPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function isUuid(value: unknown): value is string {
  return typeof value === "string" && uuidPattern.test(value);
}

export function defaultSyncSettings(): SyncSettings {
  return {
    version: null,
    defaultBranch: null,
    pullRequests: false,
    layout: null,
    collections: [],
    secretsPolicy: "mask",
    allowedVariables: [],
    reviewSummary: true,
    reviewStatus: false,
  };
}

/** Trimmed of blanks and of slashes at both ends; "." is the root. */
export function cleanSyncPath(path: string): string {
  const trimmed = path.replace(/^[\s/]+|[\s/]+$/g, "");
  return trimmed === "." ? "" : trimmed;
}

function characters(text: string): number {
  return Array.from(text).length;
}

/** The branch names git and the providers accept. */
export function isValidBranchName(name: string): boolean {
  if (name === "" || characters(name) > 255) return false;
  if (name.startsWith("/") || name.endsWith("/") || name.endsWith(".lock")) return false;
  if (name.includes("..") || name.includes("//") || name.includes("@{")) return false;
  return !/[\s~^:?*[\\\0]/.test(name);
}

function pathProblem(path: string): string | undefined {
  if (path.includes("\\") || path.includes("\0")) return says.pathBadCharacters;
  if (path === "") return undefined;
  const segments = path.split("/");
  if (segments.some((segment) => segment === "" || segment === "." || segment === "..")) return says.pathNotClean;
  if (segments.some((segment) => segment.toLowerCase() === ".git")) return says.pathGit;
  if (characters(path) > maxPathCharacters) return says.pathTooLong;
  if (segments[0] === ".quelvar") return says.pathReserved;
  return undefined;
}

function contains(outer: string, inner: string): boolean {
  return outer === "" || inner.startsWith(`${outer}/`);
}

export function parseSyncConfig(text: string | null): SyncConfig {
  const settings = defaultSyncSettings();
  if (text === null) return { state: "missing", problems: [], settings };
  const problems: SyncConfigProblem[] = [];
  const problem = (path: string, message: string): void => {
    problems.push({ path, message });
  };
  const result = (): SyncConfig => ({ state: problems.length > 0 ? "invalid" : "valid", problems, settings });

  if (utf8Length(text) > syncConfigMaxBytes) {
    problem("", says.tooLarge);
    return result();
  }
  const parsed = parseYaml(text);
  if (!parsed.ok) {
    problem("", says.notYaml(parsed.message.split("\n")[0]));
    return result();
  }
  const top = parsed.value;
  if (!isMapping(top)) {
    problem("", says.notMapping);
    return result();
  }

  const has = (object: Record<string, unknown>, key: string): boolean => Object.hasOwn(object, key);
  const unknownKeys = (object: Record<string, unknown>, known: readonly string[], prefix: string): void => {
    for (const key of Object.keys(object)) if (!known.includes(key)) problem(`${prefix}${key}`, says.unknownKey(known));
  };
  const bool = (object: Record<string, unknown>, key: string, path: string, fallback: boolean): boolean => {
    if (!has(object, key)) return fallback;
    if (typeof object[key] === "boolean") return object[key];
    problem(path, says.notBool);
    return fallback;
  };

  unknownKeys(top, knownKeys.top, "");

  if (!has(top, "version")) problem("version", says.versionMissing);
  else if (typeof top.version !== "number" || !Number.isInteger(top.version)) problem("version", says.versionNotInteger);
  else if (top.version !== 1) problem("version", says.versionUnsupported(top.version));
  else settings.version = 1;

  if (has(top, "defaultBranch")) {
    const branch = top.defaultBranch;
    if (typeof branch !== "string") problem("defaultBranch", says.branchNotText);
    else if (!isValidBranchName(branch)) problem("defaultBranch", says.branchInvalid(branch));
    else settings.defaultBranch = branch;
  }

  settings.pullRequests = bool(top, "pullRequests", "pullRequests", false);

  if (has(top, "layout")) {
    if (syncLayouts.includes(top.layout as SyncLayout)) settings.layout = top.layout as SyncLayout;
    else problem("layout", says.layoutUnknown);
  }

  if (has(top, "collections")) {
    const listed = top.collections;
    if (!Array.isArray(listed)) problem("collections", says.collectionsNotList);
    else {
      if (listed.length > maxCollections) problem("collections", says.tooManyCollections);
      listed.forEach((item: unknown, index) => {
        const entry = readEntry(item, `collections[${index}]`);
        if (entry !== undefined) settings.collections.push(entry);
      });
      if (settings.layout === "single" && listed.length > 1) problem("layout", says.singleWithMore(listed.length));
    }
  }

  if (has(top, "secrets")) {
    const secrets = top.secrets;
    if (!isMapping(secrets)) problem("secrets", says.secretsNotMapping);
    else {
      unknownKeys(secrets, knownKeys.secrets, "secrets.");
      if (has(secrets, "policy")) {
        if (secrets.policy === "mask" || secrets.policy === "refuse") settings.secretsPolicy = secrets.policy;
        else problem("secrets.policy", says.policyUnknown);
      }
      if (has(secrets, "allowedVariables") && secrets.allowedVariables !== null) {
        const names = secrets.allowedVariables;
        if (!Array.isArray(names)) problem("secrets.allowedVariables", says.allowedNotList);
        else {
          if (names.length > maxAllowedVariables) problem("secrets.allowedVariables", says.tooManyAllowed);
          names.forEach((name: unknown, index) => {
            const fits = typeof name === "string" && characters(name) >= 1 && characters(name) <= 200 && !/[\s{}]/.test(name);
            if (!fits) problem(`secrets.allowedVariables[${index}]`, says.allowedItemInvalid);
            else if (!settings.allowedVariables.includes(name)) settings.allowedVariables.push(name);
          });
        }
      }
    }
  }

  if (has(top, "review")) {
    const review = top.review;
    if (!isMapping(review)) problem("review", says.reviewNotMapping);
    else {
      unknownKeys(review, knownKeys.review, "review.");
      settings.reviewSummary = bool(review, "summary", "review.summary", true);
      settings.reviewStatus = bool(review, "status", "review.status", false);
    }
  }

  return result();

  // One entry of collections, or undefined when it has a problem (it is then left out).
  function readEntry(item: unknown, at: string): SyncCollectionEntry | undefined {
    if (!isMapping(item)) {
      problem(at, says.entryNotMapping);
      return undefined;
    }
    const before = problems.length;
    unknownKeys(item, knownKeys.collection, `${at}.`);

    // A name such as 2024 reads as a number; it is still a name.
    const name = typeof item.name === "number" ? String(item.name) : item.name;
    if (typeof name !== "string" || name.trim() === "") problem(`${at}.name`, says.nameMissing);
    else if (characters(name) > maxNameCharacters) problem(`${at}.name`, says.nameTooLong);

    let path = "";
    if (typeof item.path !== "string" || !has(item, "path")) problem(`${at}.path`, says.pathNotText);
    else {
      path = cleanSyncPath(item.path);
      const wrong = pathProblem(path);
      if (wrong !== undefined) problem(`${at}.path`, wrong);
    }

    let id: string | undefined;
    if (has(item, "id")) {
      if (isUuid(item.id)) id = item.id.toLowerCase();
      else problem(`${at}.id`, says.idNotUuid);
    }
    const environments = bool(item, "environments", `${at}.environments`, false);
    if (problems.length > before) return undefined;

    for (const other of settings.collections) {
      if (other.path === path) {
        problem(`${at}.path`, says.samePath(path, other.name));
        return undefined;
      }
      if (contains(other.path, path) || contains(path, other.path)) {
        problem(`${at}.path`, says.nestedPaths(path, other.path, other.name));
        return undefined;
      }
    }
    const entry: SyncCollectionEntry = { name: name as string, path, environments };
    if (id !== undefined) entry.id = id;
    return entry;
  }
}

/** Where a collection goes in the repository under a layout. */
export function layoutPath(layout: SyncLayout, collectionName: string, typedPath: string): string {
  if (layout === "single") return "";
  if (layout === "monorepo") return `collections/${shortSlug(collectionName)}`;
  return cleanSyncPath(typedPath);
}
