// The saved-connection kinds: the table's size and families, list entries and their order, the
// rule that enables saving for every kind (new and edited), and what a save sends.
import { create } from "@bufbuild/protobuf";
import { describe, expect, it } from "vitest";
import { FlowConnectionSchema } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { connectionEntry, connectionKinds, draftOf, kindOf, kindsServing, maySave, settingsToSend, sortedConnections, type Draft } from "./kinds";

const filled = (kind: string, skip?: string): Draft => ({
  id: "",
  name: "Main",
  kind,
  values: Object.fromEntries(kindOf(kind)!.fields.filter((f) => f.required && f.key !== skip).map((f) => [f.key, "x"])),
});

describe("the kinds table", () => {
  it("has 41 kinds with distinct names, and the families each serve", () => {
    expect(connectionKinds).toHaveLength(41);
    expect(new Set(connectionKinds.map((k) => k.kind)).size).toBe(41);
    expect(kindsServing("sql").map((k) => k.label)).toEqual(["PostgreSQL", "CockroachDB", "MySQL", "MariaDB", "SQL Server", "Oracle", "ClickHouse"]);
    expect(kindsServing("notification")).toHaveLength(22);
    expect(kindsServing("rest").map((k) => k.kind)).toEqual(["http"]);
    expect(kindOf("websocket")!.fields).toEqual(kindOf("http")!.fields);
  });

  it.each([
    ["smtp", [["host", "text", true], ["port", "text", false], ["tls", "tls", false], ["username", "text", false], ["password", "secret", false], ["from", "text", false], ["fromName", "text", false]]],
    ["dynamodb", [["region", "text", false], ["accessKeyId", "text", true], ["secretAccessKey", "secret", true], ["sessionToken", "secret", false], ["endpoint", "text", false]]],
    ["cassandra", [["hosts", "text", true], ["username", "text", false], ["password", "secret", false], ["keyspace", "text", false], ["useTls", "toggle", false]]],
    ["kafka", [["brokers", "text", true], ["saslMechanism", "sasl", false], ["username", "text", false], ["password", "secret", false], ["tls", "toggle", false]]],
    ["http", [["baseUrl", "text", true], ["authType", "auth", false], ["token", "secret", false], ["username", "text", false], ["password", "secret", false], ["apiKeyHeader", "text", false], ["apiKey", "secret", false]]],
    ["vonage", [["apiKey", "text", true], ["apiSecret", "secret", true], ["from", "text", false]]],
    ["gmailapi", [["fromName", "text", false]]],
  ])("%s has its fields in order", (kind, fields) => {
    expect(kindOf(kind)!.fields.map((f) => [f.key, f.type, f.required === true])).toEqual(fields);
  });
});

describe("list entries", () => {
  it("names the kind's label, or the kind itself when the table does not know it, sorted by name in any case", () => {
    const list = [
      { name: "beta", kind: "kafka" },
      { name: "Alpha", kind: "redis" },
      { name: "gamma", kind: "carrier-pigeon" },
    ];
    expect(sortedConnections(list).map(connectionEntry)).toEqual(["Alpha (Redis)", "beta (Kafka)", "gamma (carrier-pigeon)"]);
  });
});

describe("maySave", () => {
  it.each(connectionKinds.map((k) => [k.kind]))("%s: with every required field filled, and not without one", (kind) => {
    expect(maySave(filled(kind))).toBe(true);
    expect(maySave({ ...filled(kind), name: "   " })).toBe(false);
    for (const field of kindOf(kind)!.fields.filter((f) => f.required)) {
      expect(maySave(filled(kind, field.key)), field.key).toBe(false);
      expect(maySave({ ...filled(kind), values: { ...filled(kind).values, [field.key]: "  " } }), field.key).toBe(false);
    }
  });

  it.each(connectionKinds.map((k) => [k.kind]))("%s when editing: a required secret the server holds counts as filled", (kind) => {
    const secrets = kindOf(kind)!.fields.filter((f) => f.required && f.type === "secret").map((f) => f.key);
    const others = kindOf(kind)!.fields.filter((f) => f.required && f.type !== "secret").map((f) => f.key);
    const editing = { ...filled(kind), id: "c1", values: Object.fromEntries(others.map((key) => [key, "x"])) };
    expect(maySave(editing, new Set(secrets))).toBe(true);
    if (secrets.length > 0) {
      // Not stored, not typed: still missing, and a new connection never counts stored keys.
      expect(maySave(editing, new Set())).toBe(false);
      expect(maySave({ ...editing, id: "" }, new Set(secrets))).toBe(false);
    }
    for (const key of others) expect(maySave({ ...editing, values: { ...editing.values, [key]: "" } }, new Set(secrets))).toBe(false);
  });

  it("PostgreSQL needs its URL but neither user nor password; renaming a saved Slack connection may be saved", () => {
    expect(maySave({ id: "", name: "db", kind: "postgres", values: {} })).toBe(false);
    expect(maySave({ id: "", name: "db", kind: "postgres", values: { connection: "postgres://db.example/app" } })).toBe(true);
    expect(maySave({ id: "c", name: "alerts 2", kind: "slack", values: {} }, new Set(["webhookUrl"]))).toBe(true);
  });

  it("an unknown kind cannot be saved", () => {
    expect(maySave({ id: "", name: "x", kind: "carrier-pigeon", values: {} })).toBe(false);
  });
});

describe("what a save sends", () => {
  it("sends filled fields of the kind, trimmed texts, toggles only when on, and no empty secret", () => {
    const draft: Draft = {
      id: "c1",
      name: "Cluster",
      kind: "cassandra",
      values: { hosts: " a, b ", username: "", password: "", keyspace: "shop", useTls: "true", stray: "dropped" },
    };
    expect(settingsToSend(draft)).toEqual({ hosts: "a, b", keyspace: "shop", useTls: "true" });
    expect(settingsToSend({ ...draft, values: { hosts: "a", useTls: "", password: " p w " } })).toEqual({ hosts: "a", password: " p w " });
  });

  it("keeps what the server stores beside the kind's fields, and drops a field emptied here", () => {
    const draft: Draft = { id: "c1", name: "Team mail", kind: "gmailapi", values: { fromName: "" } };
    expect(settingsToSend(draft, { email: "team@example.com", fromName: "Team", refreshToken: "" })).toEqual({ email: "team@example.com" });
  });

  it("starts editing with the stored texts and empty secrets", () => {
    const saved = create(FlowConnectionSchema, { id: "c1", name: "db", kind: "postgres", settings: { connection: "postgres://h/db", username: "app", password: "" } });
    expect(draftOf(saved)).toEqual({ id: "c1", name: "db", kind: "postgres", values: { connection: "postgres://h/db", username: "app" } });
  });
});
