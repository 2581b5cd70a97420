// The gRPC road: the host's commands inside the desktop, the agent or the server in a browser,
// the 404 replacement, the private paragraph, and loading a schema from a URL.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { Code, ConnectError, createClient, createRouterTransport, type ServiceImpl } from "@connectrpc/connect";
import { QuelvarService } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { installFakeBridge, type FakeBridge } from "../../host/fake";
import { absentAgent, DesktopAgentError, useDesktopAgent } from "./desktop";
import { foundAgent } from "./fake-agent";
import { executeGrpc, inspectGrpc, loadSchemaFromUrl, useGrpcServerClient } from "./grpc";
import { desktopAgentMissingText, reflection404Text, serverCannotReachGrpcText } from "./strings";
import type { GrpcRequest, ReflectionRequest } from "./types";

const call: GrpcRequest = {
  target: "localhost:50051", serviceName: "demo.Echo", methodName: "Unary", metadata: [], bodyJson: "{}", timeoutMs: 1000,
  plaintext: true, skipTlsVerification: false, useReflection: true, serviceDefinition: "", tlsServerName: "", emitDefaultValues: true, maxResponseMessageMb: 0,
};
const reflection: ReflectionRequest = { target: "127.0.0.1:4567", timeoutMs: 0, plaintext: true, skipTlsVerification: false, tlsServerName: "" };
const answer = { statusCode: 0, status: "OK", metadata: [], trailers: [], messageJson: '{"text":"hi"}', durationMs: 4, errorMessage: "", methodType: "unary", errorGrpcStatus: "" };

const serverCalls: string[] = [];
function server(impl: Partial<ServiceImpl<typeof QuelvarService>>) {
  useGrpcServerClient(createClient(QuelvarService, createRouterTransport(({ service }) => service(QuelvarService, impl))));
}

beforeEach(() => {
  serverCalls.length = 0;
  server({
    executeGrpcRequest(req) {
      serverCalls.push(`execute ${req.target}`);
      return { ...answer, durationMs: 4n, errorCode: "1.2" };
    },
    inspectGrpcReflection(req) {
      serverCalls.push(`inspect ${req.target}`);
      return { schemaName: req.target, serviceNames: ["demo.Echo"], methods: [] };
    },
    loadGrpcSchemaFromUrl: (req) => ({ name: "from-server", content: req.url }),
  });
});
afterEach(() => {
  useGrpcServerClient(undefined);
  useDesktopAgent(absentAgent);
  localStorage.clear();
});

describe("inside the host", () => {
  let fake: FakeBridge;
  beforeEach(() => {
    fake = installFakeBridge();
  });
  afterEach(() => fake.uninstall());

  it("execute invokes execute_grpc and adds an empty errorCode", async () => {
    fake.answer("execute_grpc", () => answer);
    expect(await executeGrpc(call)).toEqual({ ...answer, errorCode: "" });
    expect(fake.calls).toEqual([{ cmd: "execute_grpc", args: { request: call } }]);
  });

  it("with preference server the server runs it", async () => {
    localStorage.setItem("quelvar.desktop.sendVia", "server");
    expect(await executeGrpc(call)).toEqual({ ...answer, errorCode: "1.2" });
    expect([fake.calls, serverCalls]).toEqual([[], ["execute localhost:50051"]]);
  });

  it.each([
    ["a 404 is replaced", "grpc reflection: HTTP status code 404; transport: received the unexpected content-type", reflection404Text("127.0.0.1:4567")],
    ["an already explained 404 is kept", "x answered HTTP 404 for both; HTTP status code 404", "x answered HTTP 404 for both; HTTP status code 404"],
    ["any other failure is kept", "Could not connect to the gRPC target 127.0.0.1:4567", "Could not connect to the gRPC target 127.0.0.1:4567"],
  ])("%s", async (_name, hostText, expected) => {
    fake.answer("inspect_grpc_reflection", () => {
      throw hostText;
    });
    const failure = await inspectGrpc(reflection).catch((e: unknown) => e);
    if (expected === hostText) expect(failure).toBe(hostText);
    else expect(failure).toMatchObject({ message: expected, cause: hostText });
  });

  it("load schema from URL goes through the host road with the Accept header", async () => {
    fake.answer("execute_http", () => ({ statusCode: 200, status: "200 OK", headers: [], bodyBase64: btoa("syntax"), durationMs: 1, truncated: false }));
    expect(await loadSchemaFromUrl("http://127.0.0.1:9/protos/demo.proto")).toEqual({ name: "demo.proto", content: "syntax" });
    expect(fake.calls[0].args.request).toMatchObject({
      method: "GET", bodyBase64: "", timeoutMs: 30_000, disableRedirects: false, skipTlsVerification: false,
      headers: [{ name: "Accept", value: "text/plain, application/protobuf, application/octet-stream;q=0.8, */*;q=0.5" }],
    });
  });

  it.each([
    ["ftp://host/x.proto", undefined, "grpc schema url must use http or https"],
    ["http://127.0.0.1:9/x.proto", { statusCode: 404, status: "404 Not Found", truncated: false }, "fetch grpc schema: 404 Not Found"],
    ["http://127.0.0.1:9/x.proto", { statusCode: 200, status: "200 OK", truncated: true }, "grpc schema is too large"],
  ])("load schema %s fails with its text", async (url, reply, text) => {
    fake.answer("execute_http", () => ({ headers: [], bodyBase64: "", durationMs: 1, ...reply }));
    await expect(loadSchemaFromUrl(url)).rejects.toThrow(text);
  });

  it("a URL without a path segment is named after its host", async () => {
    fake.answer("execute_http", () => ({ statusCode: 200, status: "200 OK", headers: [], bodyBase64: "", durationMs: 1, truncated: false }));
    expect((await loadSchemaFromUrl("http://schemas.test:8/")).name).toBe("schemas.test");
  });
});

describe("in a browser page", () => {
  it.each([
    ["auto, public target", "auto", "api.example.test:443"],
    ["auto, private target, no agent", "auto", "grpc://localhost:50051"],
    ["extension behaves like auto", "extension", "10.0.0.1:1"],
  ])("%s: the server runs it", async (_name, preference, target) => {
    localStorage.setItem("quelvar.web.sendVia", preference);
    expect((await executeGrpc({ ...call, target })).errorCode).toBe("1.2");
    expect(serverCalls).toEqual([`execute ${target}`]);
  });

  it("a private target's server failure gets the gRPC paragraph; a public one's does not", async () => {
    const refused = new ConnectError("destination address is not allowed", Code.PermissionDenied);
    server({
      executeGrpcRequest: () => {
        throw refused;
      },
    });
    const privateFailure = await executeGrpc(call).catch((e: unknown) => e);
    expect(privateFailure).toMatchObject({ message: `destination address is not allowed\n\n${serverCannotReachGrpcText}` });
    expect(ConnectError.from((privateFailure as Error).cause).rawMessage).toBe(refused.rawMessage);
    const publicFailure = await executeGrpc({ ...call, target: "api.example.test:443" }).catch((e: unknown) => e);
    expect(ConnectError.from(publicFailure).rawMessage).toBe("destination address is not allowed");
  });

  it("preference desktop without an agent fails with the agent text", async () => {
    localStorage.setItem("quelvar.web.sendVia", "desktop");
    const failure = await executeGrpc({ ...call, target: "api.example.test:443" }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(DesktopAgentError);
    expect(failure).toMatchObject({ code: "unavailable", message: desktopAgentMissingText });
  });

  it("an available agent runs private targets; its 404 is replaced too", async () => {
    useDesktopAgent({
      ...absentAgent,
      status: async () => foundAgent(),
      grpcExecute: async () => answer,
      grpcInspect: async () => {
        throw new Error("rpc error: HTTP status code 404");
      },
    });
    expect(await executeGrpc(call)).toEqual({ ...answer, errorCode: "" });
    await expect(inspectGrpc(reflection)).rejects.toThrow(reflection404Text("127.0.0.1:4567"));
    expect(serverCalls).toEqual([]);
  });

  it("inspect and load schema go to the server off the host", async () => {
    expect(await inspectGrpc({ ...reflection, target: "api.example.test:443" })).toEqual({ schemaName: "api.example.test:443", serviceNames: ["demo.Echo"], methods: [] });
    expect(await loadSchemaFromUrl("https://x.test/a.proto")).toEqual({ name: "from-server", content: "https://x.test/a.proto" });
  });
});
