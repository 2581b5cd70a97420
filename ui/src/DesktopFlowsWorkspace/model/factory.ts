// New nodes from catalogue items with their default settings, and the settings normalisation that
// runs on every node before a flow is saved. Settings values are always texts.
import { groupOf, itemById } from "./items";
import { newUuid, settingsOf, type FlowNode } from "./records";

type Settings = Record<string, string>;

const failOnError: Settings = { failOnErrorStatus: "true" };

const defaultSettings: Readonly<Record<string, Settings>> = {
  "request-wait-until": {
    requestSource: "inline",
    method: "GET",
    url: "{{baseUrl}}/exports/{{input.exportId}}",
    waitUntil: "{{previous.json.status}} == done",
    waitIntervalMs: "2000",
    waitMaxAttempts: "10",
  },
  "request-oauth-token": {
    requestSource: "inline",
    method: "POST",
    url: "{{tokenUrl}}",
    headersJson: JSON.stringify([{ key: "Content-Type", value: "application/x-www-form-urlencoded" }]),
    body: "grant_type=client_credentials&client_id={{clientId}}&client_secret={{clientSecret}}",
    ...failOnError,
  },
  "request-http": failOnError,
  "request-graphql": failOnError,
  "request-grpc": failOnError,
  "request-mcp": failOnError,
  "logic-switch": { switchCasesJson: JSON.stringify([{ value: "" }]) },
};

/** A node made from the catalogue item `templateId` with its top-left corner at `position`; none for an unknown item. */
export function newNode(templateId: string, position: { x: number; y: number }): FlowNode | undefined {
  const item = itemById(templateId);
  if (!item) return undefined;
  const group = groupOf(item);
  const node: FlowNode = {
    id: `node:${item.id}:${newUuid()}`,
    templateId: item.id,
    category: item.category,
    kind: group.label,
    name: item.label,
    description: item.description,
    typeLabel: item.typeLabel,
    tone: group.tone,
    x: Math.round(position.x),
    y: Math.round(position.y),
  };
  if (item.outputLabels) node.outputLabels = [...item.outputLabels];
  const settings = defaultSettings[item.id];
  if (settings) node.configJson = JSON.stringify(settings);
  return node;
}

const aiOperations: Readonly<Record<string, string>> = {
  "ai-prompt": "prompt",
  "ai-extract": "extract",
  "ai-classify": "classify",
  "ai-check": "check",
  "ai-agent": "agent",
};

export const defaultConditionRules = JSON.stringify([{ field: "http-status", operator: "is", value: "200" }]);

function hasRules(value: unknown): boolean {
  if (typeof value !== "string") return false;
  try {
    const rules: unknown = JSON.parse(value);
    return Array.isArray(rules) && rules.length > 0;
  } catch {
    return false;
  }
}

const blank = (value: unknown) => value === undefined || value === null || value === "";

function referencedIds(value: unknown): string[] {
  if (typeof value !== "string" || value.trim() === "") return [];
  try {
    const ids: unknown = JSON.parse(value);
    return Array.isArray(ids) ? ids.filter((id): id is string => typeof id === "string") : [value];
  } catch {
    return [value];
  }
}

/** The node with the settings the server expects of its step family filled in. */
export function normaliseSettings(node: FlowNode): FlowNode {
  const settings: Record<string, unknown> = { ...settingsOf(node.configJson) };
  // Switches and numbers travel as texts.
  for (const [key, value] of Object.entries(settings)) {
    if (typeof value === "boolean" || typeof value === "number") settings[key] = String(value);
  }
  const ai = aiOperations[node.templateId];
  if (ai) settings.operation = ai;
  if ((node.templateId === "logic-if" || node.templateId === "logic-assert") && settings.conditionMode !== "expression" && !hasRules(settings.conditionRulesJson)) {
    settings.conditionRulesJson = defaultConditionRules;
  }
  if (node.category === "data" && blank(settings.operation)) settings.operation = node.templateId;
  if (node.templateId === "data-flow-reference" || settings.operation === "data-flow-reference") {
    if (!blank(settings.flowId)) {
      const ids = referencedIds(settings.referencedFlowIds);
      const flowId = String(settings.flowId);
      settings.referencedFlowIds = JSON.stringify(ids.includes(flowId) ? ids : [...ids, flowId]);
      delete settings.flowId;
    }
  }
  const normalised = { ...node };
  if (Object.keys(settings).length === 0) delete normalised.configJson;
  else normalised.configJson = JSON.stringify(settings);
  return normalised;
}
