// The node kind the server runs a step as, derived from its category, template and settings when
// a flow is saved; the rules are ordered and the first that matches wins.
import type { Category } from "./catalogue";

export interface KindInput {
  category: Category;
  templateId: string;
  settings: Record<string, unknown>;
}

const requestWords = ["graphql", "mcp", "grpc", "websocket", "kafka", "mqtt", "rabbitmq", "nats"] as const;

const dataKinds: Readonly<Record<string, string>> = {
  "data-code": "code",
  "db-mongodb": "mongodb",
  "db-redis": "redis",
  "db-elasticsearch": "elasticsearch",
  "db-dynamodb": "dynamodb",
  "storage-s3": "s3",
  "saas-github": "github",
  "saas-gitlab": "gitlab",
  "saas-notion": "notion",
  "saas-airtable": "airtable",
  "saas-google-sheets": "gsheets",
  "storage-sftp": "sftp",
  "secret-read": "secret",
  "db-neo4j": "neo4j",
  "db-cassandra": "cassandra",
  "db-sql": "sql",
};

/** Every kind the rules can give. */
export const serverKinds: readonly string[] = [
  "trigger", "aws", "gcp", "azure", "checkpoint", "test", ...requestWords, "rest", "condition", "subflow", "ai",
  ...new Set(Object.values(dataKinds)), "transform", "notification", "delay", "end",
];

export function serverKind({ category, templateId, settings }: KindInput): string {
  const id = templateId;
  if (category === "trigger") return "trigger";
  if (category === "cloud" || /aws|gcp|azure/.test(id)) return id.includes("gcp") ? "gcp" : id.includes("azure") ? "azure" : "aws";
  if (id === "test-checkpoint" || settings.checkpointMode === "checkpoint" || settings.operation === "test-checkpoint") return "checkpoint";
  if (category === "test") return "test";
  if (category === "request") return requestWords.find((word) => id.includes(word)) ?? "rest";
  if (category === "logic") return "condition";
  if (id === "data-flow-reference" || settings.operation === "data-flow-reference") return "subflow";
  if (id.startsWith("ai-")) return "ai";
  if (dataKinds[id]) return dataKinds[id];
  if (category === "data") return "transform";
  if (category === "notification") return "notification";
  if (category === "delay") return "delay";
  return "end";
}
