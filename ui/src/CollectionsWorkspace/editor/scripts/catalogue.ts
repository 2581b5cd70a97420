// What the Scripts tab offers: the completion items of the `cm` interface per protocol, the vetted
// snippets of each phase and the packages the runtime's `require` has. Pure data with its lookups.
import type { ProtocolLabel } from "../../../requests/model";
import { packageTexts, snippetTexts } from "../strings";
import { messageShape, type PhaseValue } from "./phases";

export interface CompletionItem {
  label: string;
  /** The text that replaces what was typed. */
  insert: string;
  detail: string;
}

const item = (label: string, detail: string, insert = label): CompletionItem => ({ label, insert, detail });

const common: CompletionItem[] = [
  item("cm.environment.get", "Read an environment variable.", `cm.environment.get("")`),
  item("cm.environment.set", "Save an environment variable.", `cm.environment.set("", "")`),
  item("cm.environment.unset", "Remove an environment variable.", `cm.environment.unset("")`),
  item("cm.globals.get", "Read a global variable.", `cm.globals.get("")`),
  item("cm.globals.set", "Save a global variable.", `cm.globals.set("", "")`),
  item("cm.collectionVariables.get", "Read a collection variable.", `cm.collectionVariables.get("")`),
  item("cm.collectionVariables.set", "Save a collection variable.", `cm.collectionVariables.set("", "")`),
  item("cm.request.headers.get", "Read a request header or metadata value.", `cm.request.headers.get("")`),
  item("cm.request.headers.set", "Set a request header or metadata value.", `cm.request.headers.set("", "")`),
  item("cm.request.headers.delete", "Delete a request header or metadata value.", `cm.request.headers.delete("")`),
  item("cm.request.body.raw", "Read or replace the raw outgoing body/message."),
  item("cm.response.code", "HTTP response code, when available."),
  item("cm.response.headers.get", "Read a response header.", `cm.response.headers.get("")`),
  item("cm.response.json", "Parse the response body as JSON.", "cm.response.json()"),
  item("cm.response.text", "Read the response body as text.", "cm.response.text()"),
  item("cm.test", "Create a test assertion.", `cm.test("name", () => {\n  cm.expect(true).to.equal(true);\n});`),
  item("cm.expect", "Start an assertion.", "cm.expect()"),
  item("cm.require", "Load an enabled script package.", `cm.require("")`),
  item("cm.console.log", "Write to the request console.", "cm.console.log()"),
  item("console.log", "Write to the runtime console.", "console.log()"),
  item("JSON.parse", "Parse JSON text.", "JSON.parse()"),
  item("JSON.stringify", "Serialize JSON with formatting.", "JSON.stringify(value, null, 2)"),
];

const additions: Partial<Record<ProtocolLabel, CompletionItem[]>> = {
  HTTP: [
    item("cm.request.method", "Current HTTP method."),
    item("cm.request.url.toString", "Current resolved request URL.", "cm.request.url.toString()"),
    item("cm.request.url.getPath", "Current request path.", "cm.request.url.getPath()"),
    item("cm.request.url.query.set", "Set a query parameter before send.", `cm.request.url.query.set("", "")`),
    item("cm.request.url.query.get", "Read a query parameter before send.", `cm.request.url.query.get("")`),
    item("cm.request.body.update", "Replace the outgoing HTTP body.", "cm.request.body.raw = JSON.stringify(payload, null, 2);"),
    item("cm.response.status", "Response status text."),
  ],
  gRPC: [
    item("cm.grpc.method", "Selected gRPC method."),
    item("cm.grpc.service", "Selected gRPC service."),
    item("cm.grpc.metadata.get", "Read gRPC metadata.", `cm.request.headers.get("")`),
    item("cm.grpc.metadata.set", "Set gRPC metadata before invoke.", `cm.request.headers.set("", "")`),
    item("cm.grpc.message.read", "Read outgoing gRPC message JSON.", `const message = JSON.parse(cm.request.body.raw || "{}");`),
    item("cm.grpc.message.write", "Replace outgoing gRPC message JSON.", "cm.request.body.raw = JSON.stringify(message, null, 2);"),
    item("cm.grpc.response.message", "Read a gRPC response message as JSON.", "cm.response.json()"),
  ],
  GraphQL: [
    item("cm.graphql.query", "Current GraphQL query text."),
    item("cm.graphql.operationName", "Current GraphQL operation name."),
    item("cm.graphql.variables", "Current GraphQL variables object."),
    item("cm.graphql.variables.set", "Set a GraphQL variable before query.", `cm.graphql.variables["name"] = value;`),
    item("cm.graphql.response.data", "Read GraphQL response data.", "cm.response.json().data"),
    item("cm.graphql.response.errors", "Read GraphQL response errors.", "cm.response.json().errors"),
  ],
};

export type SnippetId = keyof typeof snippetTexts;

export interface Snippet {
  id: SnippetId;
  name: string;
  phase: PhaseValue;
  description: string;
  code: string;
}

const snippet = (id: SnippetId, phase: PhaseValue, lines: string[]): Snippet => ({
  id,
  phase,
  name: snippetTexts[id][0],
  description: snippetTexts[id][1],
  code: lines.join("\n"),
});

export const SNIPPETS: readonly Snippet[] = [
  snippet("set-json-header", "preRequest", [`cm.request.headers.set("Content-Type", "application/json");`]),
  snippet("request-id", "preRequest", [`const uuid = cm.require("uuid");`, `rm.environment.set("requestId", uuid.v4());`]),
  snippet("assert-status-200", "postResponse", [`cm.test("status is 200", () => {`, `  cm.expect(cm.response.code).to.equal(200);`, `});`]),
  snippet("save-token", "postResponse", [`const body = cm.response.json();`, `rm.environment.set("token", body.token);`]),
  snippet("log-response", "postResponse", [`cm.console.log("response", cm.response.text());`]),
  snippet("grpc-request-id", "beforeInvoke", [`cm.request.headers.set("x-request-id", cm.require("uuid").v4());`]),
  snippet("grpc-message-shape", "onMessage", [messageShape]),
];

export function phaseSnippets(phase: string): Snippet[] {
  return SNIPPETS.filter((s) => s.phase === phase);
}

export interface ScriptPackage {
  name: keyof typeof packageTexts;
  description: string;
}

export const PACKAGES: readonly ScriptPackage[] = (Object.keys(packageTexts) as (keyof typeof packageTexts)[]).map((name) => ({
  name,
  description: packageTexts[name],
}));

export function isOfferedPackage(name: string): boolean {
  return PACKAGES.some((p) => p.name === name);
}

/** The completion items of a protocol's phase; a later item whose label is listed already is dropped. */
export function completionItems(protocol: ProtocolLabel, phase: string): CompletionItem[] {
  return uniqueLabels([...common, ...(additions[protocol] ?? []), ...phaseSnippets(phase).map((s) => item(`snippet.${s.id}`, s.description, s.code))]);
}

/** The items in order, each label once: the first item with a label wins. */
export function uniqueLabels(items: readonly CompletionItem[]): CompletionItem[] {
  const seen = new Set<string>();
  return items.filter((entry) => {
    if (seen.has(entry.label)) return false;
    seen.add(entry.label);
    return true;
  });
}
