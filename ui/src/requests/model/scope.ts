// Settings of collections and folders, and what a request inherits through its scope chain: the
// collection, then each folder from the top down to the request's own.
import type { Collection, Folder } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import type { ProtocolLabel } from "./protocol";
import { readAuthFields, type AuthFields } from "./settings";
import { isObject, numberOr, objectOr, parseJsonOrUndefined, textOr } from "./json-values";

export interface ScopeAuth extends AuthFields {
  mode: string;
}

export interface ScopeScripts {
  graphql: { beforeQuery: string; afterResponse: string };
  grpc: { beforeInvoke: string; onMessage: string; afterResponse: string };
  http: { preRequest: string; postResponse: string };
  kafka: { beforeProduce: string; afterDelivery: string };
  mqtt: { beforePublish: string; afterMessage: string };
  nats: { beforePublish: string; afterMessage: string };
  rabbitmq: { beforePublish: string; afterMessage: string };
  websocket: { beforeConnect: string; onMessage: string };
  packages: string[];
  snippets: string[];
}

export interface ScopeSettings {
  auth: ScopeAuth;
  defaultTimeoutMs: number;
  scripts: ScopeScripts;
  variables: Record<string, string>;
  /** Records of the assertions module; written only when not empty. */
  assertions: unknown[];
  /** The collection's contract settings, kept as stored; written only when set. */
  contract?: unknown;
}

const scriptSections = {
  graphql: ["beforeQuery", "afterResponse"],
  grpc: ["beforeInvoke", "onMessage", "afterResponse"],
  http: ["preRequest", "postResponse"],
  kafka: ["beforeProduce", "afterDelivery"],
  mqtt: ["beforePublish", "afterMessage"],
  nats: ["beforePublish", "afterMessage"],
  rabbitmq: ["beforePublish", "afterMessage"],
  websocket: ["beforeConnect", "onMessage"],
} as const;

type ScriptSection = keyof typeof scriptSections;

function cleanTexts(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const texts = value.filter((entry): entry is string => typeof entry === "string").map((entry) => entry.trim());
  return [...new Set(texts.filter((entry) => entry !== ""))];
}

function variableText(value: unknown): string {
  if (value === undefined || value === null) return "";
  if (typeof value === "string") return value;
  if (typeof value === "object") return JSON.stringify(value);
  return String(value);
}

export function defaultScopeSettings(): ScopeSettings {
  return readScopeSettings("");
}

export function scopeSettingsOf(stored: unknown): ScopeSettings {
  const source = objectOr(stored);
  const auth = objectOr(source.auth);
  const storedScripts = objectOr(source.scripts);
  const scripts: Record<string, unknown> = {};
  for (const [section, fields] of Object.entries(scriptSections)) {
    const entry = objectOr(storedScripts[section]);
    const out: Record<string, string> = {};
    for (const field of fields) {
      // The HTTP pair was once kept at the top of `scripts`.
      const fallback = section === "http" ? textOr(storedScripts[field]) : "";
      out[field] = textOr(entry[field], fallback);
    }
    scripts[section] = out;
  }
  scripts.packages = cleanTexts(storedScripts.packages);
  scripts.snippets = cleanTexts(storedScripts.snippets);
  // Variable names come from files and users: "__proto__" is a name like any other.
  const variables = Object.create(null) as Record<string, string>;
  for (const [name, value] of Object.entries(objectOr(source.variables))) variables[name] = variableText(value);
  const timeout = numberOr(source.defaultTimeoutMs, 0);
  const settings: ScopeSettings = {
    auth: { mode: textOr(auth.mode, "Inherit auth"), ...readAuthFields(auth, "") },
    defaultTimeoutMs: timeout >= 0 ? timeout : 0,
    scripts: scripts as unknown as ScopeScripts,
    variables,
    assertions: Array.isArray(source.assertions) ? source.assertions : [],
  };
  if (source.contract !== undefined && source.contract !== null) settings.contract = source.contract;
  return settings;
}

export function readScopeSettings(text: string | undefined | null): ScopeSettings {
  return scopeSettingsOf(parseJsonOrUndefined(text ?? ""));
}

/** Exactly the stored shape: the HTTP scripts also at the top of `scripts`, assertions and the
 *  contract only when there are some. */
export function writeScopeSettings(settings: ScopeSettings): string {
  const clean = scopeSettingsOf(settings);
  const out: Record<string, unknown> = {
    auth: clean.auth,
    defaultTimeoutMs: clean.defaultTimeoutMs,
    scripts: {
      ...Object.fromEntries(Object.keys(scriptSections).map((s) => [s, clean.scripts[s as ScriptSection]])),
      preRequest: clean.scripts.http.preRequest,
      postResponse: clean.scripts.http.postResponse,
      packages: clean.scripts.packages,
      snippets: clean.scripts.snippets,
    },
    variables: clean.variables,
  };
  if (clean.assertions.length > 0) out.assertions = clean.assertions;
  if (clean.contract !== undefined) out.contract = clean.contract;
  return JSON.stringify(out);
}

export type ScopeKind = "collection" | "folder";

export function scopeKey(kind: ScopeKind, id: string): string {
  return `${kind}:${id}`;
}

export type FolderRecord = Pick<Folder, "id" | "parentId" | "name" | "settingsJson">;
export type CollectionRecord = Pick<Collection, "id" | "name" | "settingsJson">;

/** The folders from the top-level one down to `folderId`; the walk up stops at a folder already
 *  seen (a loop in stored data) or not found. */
export function folderChain<F extends FolderRecord>(folderId: string, folders: readonly F[]): F[] {
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const chain: F[] = [];
  const seen = new Set<string>();
  let id = folderId;
  while (id !== "" && !seen.has(id)) {
    seen.add(id);
    const folder = byId.get(id);
    if (folder === undefined) break;
    chain.push(folder);
    id = folder.parentId;
  }
  return chain.reverse();
}

export interface ScopeLink {
  kind: ScopeKind;
  id: string;
  name: string;
  settings: ScopeSettings;
}

/** The scope chain of a request in `folderId` ("" at the top of the collection). */
export function scopeChain(
  collection: CollectionRecord,
  folderId: string,
  folders: readonly FolderRecord[],
): ScopeLink[] {
  return [
    { kind: "collection", id: collection.id, name: collection.name, settings: readScopeSettings(collection.settingsJson) },
    ...folderChain(folderId, folders).map((folder) => ({
      kind: "folder" as const,
      id: folder.id,
      name: folder.name,
      settings: readScopeSettings(folder.settingsJson),
    })),
  ];
}

/** The auth of the nearest scope that does not inherit, or null. */
export function effectiveAuth(chain: readonly ScopeLink[]): ScopeAuth | null {
  for (let i = chain.length - 1; i >= 0; i--) {
    if (chain[i].settings.auth.mode !== "Inherit auth") return chain[i].settings.auth;
  }
  return null;
}

/** The nearest default time limit above zero, or null. */
export function effectiveTimeout(chain: readonly ScopeLink[]): number | null {
  for (let i = chain.length - 1; i >= 0; i--) {
    if (chain[i].settings.defaultTimeoutMs > 0) return chain[i].settings.defaultTimeoutMs;
  }
  return null;
}

export function inheritedVariables(chain: readonly ScopeLink[]): Record<string, string> {
  return Object.assign({}, ...chain.map((link) => link.settings.variables)) as Record<string, string>;
}

export interface InheritedAssertion {
  assertion: Record<string, unknown>;
  /** Where it comes from: "Collection" or "Folder", and that scope's name ("" when it has none). */
  scope: "Collection" | "Folder";
  scopeName: string;
}

export function inheritedAssertions(chain: readonly ScopeLink[]): InheritedAssertion[] {
  const out: InheritedAssertion[] = [];
  for (const link of chain) {
    const scope = link.kind === "collection" ? "Collection" : "Folder";
    for (const assertion of link.settings.assertions) {
      if (isObject(assertion) && assertion.enabled !== false) out.push({ assertion, scope, scopeName: link.name });
    }
  }
  return out;
}

/** One scope's scripts in the phase names the run engine reads. */
export interface ScopedScripts {
  scope: string;
  preRequest: string;
  postResponse: string;
  beforeInvoke: string;
  afterResponse: string;
  onMessage: string;
  packages: string[];
  snippets: string[];
}

function hasAnyScript(scripts: ScopeScripts): boolean {
  const texts = Object.keys(scriptSections).flatMap((section) =>
    Object.values(scripts[section as ScriptSection] as Record<string, string>),
  );
  return texts.some((text) => text.trim() !== "") || scripts.packages.length > 0 || scripts.snippets.length > 0;
}

function beforeAndAfter(scripts: ScopeScripts, protocol: ProtocolLabel): [string, string] {
  switch (protocol) {
    case "GraphQL":
      return [scripts.graphql.beforeQuery, scripts.graphql.afterResponse];
    case "WebSocket":
      return [scripts.websocket.beforeConnect, scripts.websocket.onMessage];
    case "Kafka":
      return [scripts.kafka.beforeProduce, scripts.kafka.afterDelivery];
    case "MQTT":
      return [scripts.mqtt.beforePublish, scripts.mqtt.afterMessage];
    case "RabbitMQ":
      return [scripts.rabbitmq.beforePublish, scripts.rabbitmq.afterMessage];
    case "NATS":
      return [scripts.nats.beforePublish, scripts.nats.afterMessage];
    default:
      return [scripts.http.preRequest, scripts.http.postResponse];
  }
}

export function scopedScripts(chain: readonly ScopeLink[], protocol: ProtocolLabel): ScopedScripts[] {
  return chain
    .filter((link) => hasAnyScript(link.settings.scripts))
    .map((link) => {
      const scripts = link.settings.scripts;
      const scope =
        link.kind === "collection" ? `Collection: ${link.name !== "" ? link.name : "root"}` : `Folder: ${link.name}`;
      const entry: ScopedScripts = {
        scope,
        preRequest: "",
        postResponse: "",
        beforeInvoke: "",
        afterResponse: "",
        onMessage: "",
        packages: scripts.packages,
        snippets: scripts.snippets,
      };
      if (protocol === "gRPC") {
        entry.beforeInvoke = scripts.grpc.beforeInvoke;
        entry.afterResponse = scripts.grpc.afterResponse;
        entry.onMessage = scripts.grpc.onMessage;
      } else {
        [entry.preRequest, entry.postResponse] = beforeAndAfter(scripts, protocol);
      }
      return entry;
    });
}
