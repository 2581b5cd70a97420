// New nodes and the settings normalisation before a save: defaults per item, whole positions,
// texts for switches, the AI operations, default condition rules, data operations, flow references.
import { describe, expect, it } from "vitest";
import { itemById } from "./items";
import { defaultConditionRules, newNode, normaliseSettings } from "./factory";
import { settingsOf, type FlowNode } from "./records";

const settings = (node: FlowNode | undefined) => (node?.configJson === undefined ? undefined : JSON.parse(node.configJson));

describe("newNode", () => {
  it.each([
    ["request-http", { failOnErrorStatus: "true" }],
    ["request-graphql", { failOnErrorStatus: "true" }],
    ["request-grpc", { failOnErrorStatus: "true" }],
    ["request-mcp", { failOnErrorStatus: "true" }],
    ["request-websocket", undefined],
    [
      "request-wait-until",
      { requestSource: "inline", method: "GET", url: "{{baseUrl}}/exports/{{input.exportId}}", waitUntil: "{{previous.json.status}} == done", waitIntervalMs: "2000", waitMaxAttempts: "10" },
    ],
    [
      "request-oauth-token",
      {
        requestSource: "inline",
        method: "POST",
        url: "{{tokenUrl}}",
        headersJson: '[{"key":"Content-Type","value":"application/x-www-form-urlencoded"}]',
        body: "grant_type=client_credentials&client_id={{clientId}}&client_secret={{clientSecret}}",
        failOnErrorStatus: "true",
      },
    ],
    ["logic-switch", { switchCasesJson: '[{"value":""}]' }],
    ["logic-if", undefined],
    ["trigger-manual", undefined],
    ["db-sql", undefined],
  ])("%s starts with the settings %j", (templateId, expected) => {
    expect(settings(newNode(templateId, { x: 0, y: 0 }))).toEqual(expected);
  });

  it("takes the item's texts, outputs and category, its group's label and tone, and a whole position", () => {
    const node = newNode("logic-if", { x: 100.4, y: 99.5 })!;
    expect(node).toMatchObject({
      templateId: "logic-if",
      category: "logic",
      kind: "Logic",
      name: "If / Else",
      description: itemById("logic-if")!.description,
      typeLabel: "Branch",
      tone: "violet",
      outputLabels: ["True", "False"],
      x: 100,
      y: 100,
    });
    expect(node.id).toMatch(/^node:logic-if:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    // Its outputs are its own: relabelling the node leaves the catalogue alone.
    node.outputLabels!.push("Extra");
    expect(itemById("logic-if")!.outputLabels).toEqual(["True", "False"]);
    expect(newNode("notify-email", { x: 0, y: 0 })).toMatchObject({ kind: "Notifications", tone: "coral", category: "notification" });
    expect(newNode("db-redis", { x: 0, y: 0 })).toMatchObject({ kind: "NoSQL databases", tone: "green", category: "data" });
  });

  it("makes nothing of a template that is not in the catalogue", () => {
    expect(newNode("request-ftp", { x: 0, y: 0 })).toBeUndefined();
  });
});

const node = (templateId: string, configJson?: string): FlowNode => ({ ...newNode(templateId, { x: 0, y: 0 })!, configJson });

describe("normaliseSettings", () => {
  it.each([
    ["ai-prompt", undefined, { operation: "prompt" }],
    ["ai-extract", '{"operation":"prompt"}', { operation: "extract" }],
    ["ai-classify", undefined, { operation: "classify" }],
    ["ai-check", undefined, { operation: "check" }],
    ["ai-agent", '{"prompt":"Go"}', { operation: "agent", prompt: "Go" }],
    ["logic-if", undefined, { conditionRulesJson: defaultConditionRules }],
    ["logic-assert", '{"conditionRulesJson":"[]"}', { conditionRulesJson: defaultConditionRules }],
    ["logic-if", '{"conditionRulesJson":"not json"}', { conditionRulesJson: defaultConditionRules }],
    ["logic-if", '{"conditionMode":"expression","expression":"1 == 1"}', { conditionMode: "expression", expression: "1 == 1" }],
    ["logic-if", '{"conditionMode":"or","conditionRulesJson":"[{\\"field\\":\\"response\\",\\"operator\\":\\"empty\\"}]"}', { conditionMode: "or", conditionRulesJson: '[{"field":"response","operator":"empty"}]' }],
    ["logic-switch", '{"switchCasesJson":"[]"}', { switchCasesJson: "[]" }],
    ["data-filter", undefined, { operation: "data-filter" }],
    ["db-sql", '{"operation":""}', { operation: "db-sql" }],
    ["db-mongodb", '{"operation":"findOne"}', { operation: "findOne" }],
    ["data-flow-reference", '{"flowId":"f1"}', { operation: "data-flow-reference", referencedFlowIds: '["f1"]' }],
    ["data-flow-reference", '{"flowId":"f2","referencedFlowIds":"[\\"f1\\"]"}', { operation: "data-flow-reference", referencedFlowIds: '["f1","f2"]' }],
    ["data-flow-reference", '{"flowId":"f1","referencedFlowIds":"[\\"f1\\"]"}', { operation: "data-flow-reference", referencedFlowIds: '["f1"]' }],
    ["request-http", '{"failOnErrorStatus":true,"retryAttempts":3}', { failOnErrorStatus: "true", retryAttempts: "3" }],
    ["trigger-manual", undefined, undefined],
    ["end-success", "[1,2]", undefined],
  ])("%s with %s saves %j", (templateId, configJson, expected) => {
    expect(settings(normaliseSettings(node(templateId, configJson)))).toEqual(expected);
  });

  it("leaves the node it was given unchanged", () => {
    const before = node("ai-prompt", '{"prompt":"Hi"}');
    normaliseSettings(before);
    expect(settingsOf(before.configJson)).toEqual({ prompt: "Hi" });
  });
});
