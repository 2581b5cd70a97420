// The node catalogue as the palette and the server see it: the groups and their sizes, the server
// kind every item is saved as, categories, outputs, deprecated items and the "Allow writes" mark.
import { describe, expect, it } from "vitest";
import { groups, items } from "./catalogue";
import { itemById, offeredGroups, takesAllowWrites } from "./items";
import { serverKind } from "./kinds";

describe("groups", () => {
  it("holds the 13 groups in order with their sizes, 90 items with distinct ids", () => {
    const sizes = groups.map((g) => [g.id, items.filter((i) => i.group === g.id).length]);
    expect(sizes).toEqual([
      ["triggers", 13], ["requests", 11], ["cloud", 3], ["tests", 4], ["logic", 5], ["data", 27], ["sql", 1],
      ["nosql", 8], ["apps", 5], ["ai", 5], ["notifications", 3], ["delays", 3], ["end", 2],
    ]);
    expect(new Set(items.map((i) => i.id)).size).toBe(90);
  });

  it("offers no deprecated item for new nodes", () => {
    const offered = offeredGroups().flatMap((g) => g.items.map((i) => i.id));
    expect(offered).toHaveLength(86);
    for (const id of ["data-read-db", "data-write-crm", "delay-retry", "delay-timeout"]) {
      expect(offered).not.toContain(id);
      expect(itemById(id)?.deprecated).toBe(true);
    }
  });

  it("gives every item a description, a palette line and an SVG icon", () => {
    for (const item of items) {
      expect(item.description.length, item.id).toBeGreaterThan(0);
      expect(item.configSummary.length, item.id).toBeGreaterThan(0);
      expect(item.icon, item.id).toMatch(/^\s*<svg[\s\S]*<\/svg>\s*$/);
    }
  });
});

describe("items", () => {
  it.each([
    ["request-graphql", "GraphQL", "GraphQL"],
    ["request-mcp", "MCP", "MCP"],
    ["data-debug", "Debug", "Debug"],
    ["logic-loop", "Loop", "Loop"],
    ["db-mongodb", "MongoDB", "MongoDB"],
    ["storage-sftp", "SFTP", "SFTP"],
    ["saas-google-sheets", "Google Sheets", "Google Sheets"],
    ["ai-classify", "AI classify", "AI"],
    ["request-websocket", "WebSocket", "Socket"],
    ["storage-s3", "Object storage (S3)", "S3"],
    ["end-error", "End error", "Error"],
  ])("%s is labelled %s with the badge %s", (id, label, typeLabel) => {
    expect([itemById(id)?.label, itemById(id)?.typeLabel]).toEqual([label, typeLabel]);
  });

  it.each([
    ["request-aws", ["Success", "Error"]],
    ["test-checkpoint", ["Continue"]],
    ["test-request", ["Passed", "Failed"]],
    ["logic-if", ["True", "False"]],
    ["logic-switch", ["Case", "Default"]],
    ["logic-catch", ["Try", "Catch"]],
    ["logic-loop", ["Repeat", "Done"]],
    ["ai-classify", ["Label 1", "Label 2", "Other"]],
    ["ai-check", ["Passed", "Failed"]],
    ["request-http", undefined],
  ])("%s has the outputs %j", (id, outputs) => {
    expect(itemById(id)?.outputLabels).toEqual(outputs);
  });

  it("puts the database, app, AI, contract and diff items in the data category, the test steps in test", () => {
    const data = items.filter((i) => ["sql", "nosql", "apps", "ai"].includes(i.group)).map((i) => i.id);
    for (const id of [...data, "data-contract", "data-diff"]) expect(itemById(id)?.category, id).toBe("data");
    expect([itemById("test-checkpoint")?.category, itemById("test-request")?.category]).toEqual(["test", "test"]);
    expect(itemById("request-aws")?.category).toBe("cloud");
  });

  it("marks exactly the database, storage and app items as taking Allow writes", () => {
    const marked = items.filter((i) => takesAllowWrites(i.id)).map((i) => i.id);
    expect(marked).toEqual(items.filter((i) => ["sql", "nosql", "apps"].includes(i.group)).map((i) => i.id));
    expect(marked).toHaveLength(14);
  });
});

// The kind the server runs each item as, from a fresh node (no settings).
const expectedKinds: Record<string, string> = {
  ...Object.fromEntries(items.filter((i) => i.group === "triggers").map((i) => [i.id, "trigger"])),
  "request-http": "rest", "request-wait-until": "rest", "request-oauth-token": "rest", "request-graphql": "graphql",
  "request-mcp": "mcp", "request-grpc": "grpc", "request-websocket": "websocket", "request-kafka": "kafka",
  "request-mqtt": "mqtt", "request-rabbitmq": "rabbitmq", "request-nats": "nats",
  "request-aws": "aws", "cloud-gcp": "gcp", "cloud-azure": "azure",
  "test-checkpoint": "checkpoint", "test-request": "test", "data-contract": "transform", "data-diff": "transform",
  "logic-if": "condition", "logic-switch": "condition", "logic-assert": "condition", "logic-catch": "condition", "logic-loop": "condition",
  "data-variable": "transform", "secret-read": "secret", "data-transform": "transform", "data-code": "code", "data-debug": "transform",
  "data-input-debug": "transform", "data-flow-reference": "subflow", "data-read-db": "transform", "data-extract": "transform",
  "data-filter": "transform", "data-sort": "transform", "data-limit": "transform", "data-dedupe": "transform",
  "data-aggregate": "transform", "data-merge": "transform", "data-batches": "transform", "data-hash": "transform",
  "data-encode": "transform", "data-uuid": "transform", "data-jwt": "transform", "data-datetime": "transform",
  "data-csv": "transform", "data-xml": "transform", "data-yaml": "transform", "data-json-schema": "transform",
  "data-fake": "transform", "data-write-crm": "transform",
  "db-sql": "sql",
  "db-mongodb": "mongodb", "db-redis": "redis", "db-elasticsearch": "elasticsearch", "db-dynamodb": "dynamodb",
  "storage-s3": "s3", "db-neo4j": "neo4j", "db-cassandra": "cassandra", "storage-sftp": "sftp",
  "saas-github": "github", "saas-gitlab": "gitlab", "saas-notion": "notion", "saas-airtable": "airtable", "saas-google-sheets": "gsheets",
  "ai-prompt": "ai", "ai-extract": "ai", "ai-classify": "ai", "ai-agent": "ai", "ai-check": "ai",
  "notify-email": "notification", "notify-chat": "notification", "notify-webhook": "notification",
  "delay-wait": "delay", "delay-retry": "delay", "delay-timeout": "delay",
  "end-success": "end", "end-error": "end",
};

describe("server kinds", () => {
  it("has an expected kind for each of the 90 items", () => {
    expect(Object.keys(expectedKinds).sort()).toEqual(items.map((i) => i.id).sort());
  });

  it.each(items.map((i) => [i.id, expectedKinds[i.id]]))("%s is saved as %s", (id, kind) => {
    const item = itemById(id)!;
    expect(serverKind({ category: item.category, templateId: id, settings: {} })).toBe(kind);
  });

  it.each([
    ["a data step in checkpoint mode", "data", "data-transform", { checkpointMode: "checkpoint" }, "checkpoint"],
    ["a step whose operation is the checkpoint", "logic", "logic-if", { operation: "test-checkpoint" }, "checkpoint"],
    ["a trigger, whatever its settings say", "trigger", "trigger-manual", { checkpointMode: "checkpoint" }, "trigger"],
    ["a data step running a flow reference", "data", "data-variable", { operation: "data-flow-reference" }, "subflow"],
    ["a request item named after a cloud", "request", "request-gcp-custom", {}, "gcp"],
    ["a node of no item in the logic category", "logic", "", {}, "condition"],
    ["a node of no item in the data category", "data", "", {}, "transform"],
  ] as const)("%s", (_name, category, templateId, settings, kind) => {
    expect(serverKind({ category, templateId, settings })).toBe(kind);
  });
});
