import { describe, expect, it } from "vitest";
import {
  defaultRequestSettings,
  editorBody,
  paramsFromUrlIfEmpty,
  readRequestSettings,
  withEditorBody,
  writeRequestSettings,
  type RequestSettings,
} from "./settings";

// Row ids are fresh per read; compare everything else.
function withoutRowIds(settings: RequestSettings) {
  const strip = (rows: { id: string }[]) => rows.map((r) => ({ ...r, id: "" }));
  return {
    ...settings,
    http: {
      ...settings.http,
      headers: strip(settings.http.headers),
      params: strip(settings.http.params),
      metadata: strip(settings.http.metadata),
    },
  };
}

const defaults = withoutRowIds(defaultRequestSettings());

describe("readRequestSettings", () => {
  it.each([
    ["empty", ""],
    ["blank", "  \n"],
    ["not JSON", "{http:"],
    ["a list", "[]"],
    ["a number", "5"],
    ["null", "null"],
    ["a section of the wrong type", '{"http": 5}'],
    ["every section wrong", '{"graphql":[],"grpc":"x","http":null,"kafka":1,"mqtt":true,"nats":[1],"rabbitmq":"","websocket":0}'],
  ])("reads %s as the defaults", (_, text) => {
    expect(withoutRowIds(readRequestSettings(text))).toEqual(defaults);
  });

  it("has the defaults of the model, references and true booleans included", () => {
    const s = readRequestSettings("[]");
    expect(s.http.headers).toMatchObject([{ key: "Content-Type", value: "application/json", enabled: true }]);
    expect(s.http.auth).toMatchObject({
      apiKeyValue: "{{apiKey}}",
      bearerToken: "{{token}}",
      basicUsername: "{{username}}",
      basicPassword: "{{password}}",
      awsRegion: "us-east-1",
    });
    expect(s.http.auth.oauth2).toBeUndefined();
    expect(s.http.options).toEqual({
      followRedirects: true,
      resolveVariablesBeforeSend: true,
      saveResponseHistory: false,
      validateTlsCertificates: true,
    });
    expect(s.grpc).toMatchObject({ useReflection: true, emitDefaultValues: true, plaintext: false, maxResponseMessageMb: 10, reflectionTimeoutMs: 30000 });
    expect(s.kafka).toMatchObject({ username: "{{username}}", password: "{{password}}", acks: "all", maxRecords: 10 });
    expect(s.nats).toMatchObject({ authToken: "{{natsToken}}", clusterId: "test-cluster", requestTimeoutMs: 5000 });
    expect(s.rabbitmq).toMatchObject({ vhost: "/", durable: true, requeueOnReject: true, autoAck: false });
    expect(s.mqtt).toMatchObject({ cleanSession: true, keepAliveSeconds: 60, qos: 0 });
    expect(s.websocket).toMatchObject({ messageType: "text", connectionTimeoutMs: 30000 });
    expect(s.mcp).toBeUndefined();
    expect(s.soap).toBeUndefined();
    expect(s.http.assertions).toBeUndefined();
  });

  it("takes stored fields of the right type and defaults the rest", () => {
    const s = readRequestSettings(
      JSON.stringify({
        version: 7,
        http: {
          bodyMode: "binary",
          rawFormat: 3,
          timeoutMs: "1000",
          options: { followRedirects: false, validateTlsCertificates: "no" },
          auth: { bearerToken: "", awsRegion: null, oauth2: { clientId: "c", usePkce: "yes", expiresAt: "soon", extra: 1 } },
          headers: [],
          scripts: { preRequest: "pm.x()", packages: ["a", 1, "b", "a"], snippets: "no" },
          assertions: [{ source: "status" }],
          unknown: true,
        },
        grpc: {
          useReflection: false,
          reflectionServiceNames: ["a.S", 2, "b.T"],
          reflectionMethods: [
            { serviceName: "a.S", methodName: "Get", clientStreaming: true },
            { serviceName: "a.S" },
            "x",
          ],
        },
        kafka: { password: "secret", maxRecords: 3 },
        editorBodies: { HTTP: "h", GraphQL: 5, Nope: "x", SOAP: "" },
        extra: { kept: false },
      }),
    );
    expect(s.version).toBe(1);
    expect(s.http).toMatchObject({ bodyMode: "binary", rawFormat: "JSON", timeoutMs: 0, headers: [] });
    expect(s.http.options).toMatchObject({ followRedirects: false, validateTlsCertificates: true });
    expect(s.http.auth).toMatchObject({ bearerToken: "", awsRegion: "us-east-1" });
    expect(s.http.auth.oauth2).toMatchObject({ clientId: "c", usePkce: true, expiresAt: 0, clientSecret: "{{clientSecret}}" });
    expect(s.http.auth.oauth2).not.toHaveProperty("extra");
    expect(s.http.scripts).toEqual({ preRequest: "pm.x()", postResponse: "", packages: ["a", "b"], snippets: [] });
    expect(s.http.assertions).toEqual([{ source: "status" }]);
    expect(s.grpc.useReflection).toBe(false);
    expect(s.grpc.reflectionServiceNames).toEqual(["a.S", "b.T"]);
    expect(s.grpc.reflectionMethods).toEqual([
      { serviceName: "a.S", methodName: "Get", inputType: "", outputType: "", clientStreaming: true, serverStreaming: false },
    ]);
    expect(s.kafka).toMatchObject({ password: "secret", maxRecords: 3, username: "{{username}}" });
    expect(s.editorBodies).toEqual({ HTTP: "h", SOAP: "" });
    expect(s).not.toHaveProperty("extra");
    expect(s.http).not.toHaveProperty("unknown");
  });

  it.each([
    [{ operation: "tools/list", target: "t", protocolVersion: " 2024-11-05 " }, { operation: "tools/list", target: "t", protocolVersion: "2024-11-05" }],
    [{ operation: "drop/table", target: 1, protocolVersion: "  " }, { operation: "tools/call", target: "", protocolVersion: "2025-06-18" }],
    [{}, { operation: "tools/call", target: "", protocolVersion: "2025-06-18" }],
  ])("reads the mcp section %j", (mcp, expected) => {
    expect(readRequestSettings(JSON.stringify({ mcp })).mcp).toEqual(expected);
  });

  it.each([
    [{ version: "1.2", action: "urn:x" }, { version: "1.2", action: "urn:x", wsdlUrl: "", operation: "" }],
    [{ version: "2.0", operation: 4 }, { version: "1.1", action: "", wsdlUrl: "", operation: "" }],
  ])("reads the soap section %j", (soap, expected) => {
    expect(readRequestSettings(JSON.stringify({ soap })).soap).toEqual(expected);
  });
});

describe("writeRequestSettings", () => {
  it("writes the full object, version 1, without unknown keys, and reads back the same", () => {
    const stored = '{"http":{"bodyMode":"raw","zzz":1,"headers":[{"id":"h1","key":"A","value":"1","enabled":true,"description":""}]},"mystery":[1]}';
    const text = writeRequestSettings(readRequestSettings(stored));
    const parsed = JSON.parse(text);
    expect(parsed.version).toBe(1);
    expect(Object.keys(parsed)).toEqual(["version", "editorBodies", "graphql", "grpc", "http", "kafka", "mqtt", "nats", "rabbitmq", "websocket"]);
    expect(parsed).not.toHaveProperty("mystery");
    expect(parsed.http).not.toHaveProperty("zzz");
    expect(writeRequestSettings(readRequestSettings(text))).toBe(text);
  });

  it("drops keys a caller added to the object in memory", () => {
    const s = defaultRequestSettings() as RequestSettings & { extra?: number };
    s.extra = 1;
    expect(JSON.parse(writeRequestSettings(s))).not.toHaveProperty("extra");
  });
});

describe("editor bodies and params", () => {
  it("keeps one body per protocol", () => {
    const s = withEditorBody(withEditorBody(defaultRequestSettings(), "HTTP", "a"), "GraphQL", "q");
    expect(editorBody(s, "HTTP")).toBe("a");
    expect(editorBody(s, "GraphQL")).toBe("q");
    expect(editorBody(s, "gRPC")).toBe("");
    expect(readRequestSettings(writeRequestSettings(s)).editorBodies).toEqual({ HTTP: "a", GraphQL: "q" });
  });

  it("takes params from the URL only while no param row has a key", () => {
    const empty = defaultRequestSettings();
    expect(paramsFromUrlIfEmpty(empty, "http://h/?a=1").http.params).toMatchObject([{ key: "a", value: "1" }]);
    expect(paramsFromUrlIfEmpty(empty, "http://h/")).toBe(empty);
    const filled = paramsFromUrlIfEmpty(empty, "http://h/?a=1");
    expect(paramsFromUrlIfEmpty(filled, "http://h/?b=2")).toBe(filled);
  });
});

describe("authorization modes", () => {
  it("name only modes of the list and fields of the auth record", async () => {
    const { authModes, authModeFields, defaultAuthFields } = await import("./settings");
    expect(authModes).toHaveLength(15);
    expect(authModes[0]).toBe("Inherit auth");
    const fields = Object.keys(defaultAuthFields(""));
    for (const [mode, used] of Object.entries(authModeFields)) {
      expect(authModes).toContain(mode);
      for (const field of used ?? []) expect(fields).toContain(field);
    }
    expect(authModeFields["NTLM authentication"]).toEqual(["basicUsername", "basicPassword"]);
    expect(authModeFields["No auth"]).toBeUndefined();
  });
});
