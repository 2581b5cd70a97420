// gRPC calls and reflection queries on the host, the local agent or the product's server, and
// loading a schema text from a URL.
import { callHost } from "../../host/commands";
import { isDesktopHost } from "../../host/host";
import { QuelvarService } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import type { Client } from "@connectrpc/connect";
import { quelvarClient } from "../../server/clients";
import { DesktopAgentError, desktopAgent } from "./desktop";
import { desktopPreference, webPreference } from "./prefs";
import { isPrivateUrl } from "./private";
import { route, withPrivateAdvice } from "./route";
import {
  desktopAgentMissingText,
  reflection404Text,
  schemaFetchFailedText,
  schemaTooLargeText,
  schemaUrlSchemeText,
  serverCannotReachGrpcText,
} from "./strings";
import type { GrpcRequest, GrpcResult, GrpcSchema, ReflectionRequest, ReflectionResponse } from "./types";

type QuelvarClient = Client<typeof QuelvarService>;

let clientOverride: QuelvarClient | undefined;
function client(): QuelvarClient {
  return clientOverride ?? quelvarClient();
}

/** Tests point the server road at a transport of their own. */
export function useGrpcServerClient(next: QuelvarClient | undefined): void {
  clientOverride = next;
}

type Road = "local" | "agent" | "server";

/** The target judged as a URL: a grpc(s) scheme reads as http, a bare host:port gets one. */
function targetUrl(target: string): string {
  const text = target.trim().replace(/^grpcs?:/i, "http:");
  return text.includes("://") ? text : `http://${text}`;
}

async function roadFor(target: string): Promise<Road> {
  if (isDesktopHost()) return desktopPreference() === "local" ? "local" : "server";
  const preference = webPreference();
  if (preference === "server" || (preference !== "desktop" && !isPrivateUrl(targetUrl(target)))) return "server";
  let available = false;
  try {
    available = (await desktopAgent().status()).available;
  } catch {
    available = false;
  }
  if (available) return "agent";
  if (preference === "desktop") throw new DesktopAgentError("unavailable", desktopAgentMissingText);
  return "server";
}

/** Server failures in a browser page whose target the server cannot reach get the way out. */
function serverFailure(error: unknown, target: string): unknown {
  if (!isDesktopHost() && webPreference() !== "server" && isPrivateUrl(targetUrl(target))) {
    return withPrivateAdvice(error, serverCannotReachGrpcText);
  }
  return error;
}

function reflectionFailure(error: unknown, target: string): unknown {
  const text = typeof error === "string" ? error : error instanceof Error ? error.message : "";
  if (/HTTP status code 404/i.test(text) && !/answered HTTP 404/i.test(text)) {
    return new Error(reflection404Text(target), { cause: error });
  }
  return error;
}

export async function executeGrpc(request: GrpcRequest): Promise<GrpcResult> {
  const road = await roadFor(request.target);
  if (road === "local") return { ...(await callHost("execute_grpc", { request })), errorCode: "" };
  if (road === "agent") return { ...(await desktopAgent().grpcExecute(request)), errorCode: "" };
  try {
    const answer = await client().executeGrpcRequest(request);
    return {
      statusCode: answer.statusCode,
      status: answer.status,
      metadata: answer.metadata.map((h) => ({ name: h.name, value: h.value })),
      trailers: answer.trailers.map((h) => ({ name: h.name, value: h.value })),
      messageJson: answer.messageJson,
      durationMs: Number(answer.durationMs),
      errorMessage: answer.errorMessage,
      methodType: answer.methodType,
      errorGrpcStatus: answer.errorGrpcStatus,
      errorCode: answer.errorCode,
    };
  } catch (error) {
    throw serverFailure(error, request.target);
  }
}

export async function inspectGrpc(request: ReflectionRequest): Promise<ReflectionResponse> {
  const road = await roadFor(request.target);
  try {
    if (road === "local") return await callHost("inspect_grpc_reflection", { request });
    if (road === "agent") return await desktopAgent().grpcInspect(request);
  } catch (error) {
    throw reflectionFailure(error, request.target);
  }
  try {
    const answer = await client().inspectGrpcReflection(request);
    return {
      schemaName: answer.schemaName,
      serviceNames: [...answer.serviceNames],
      methods: answer.methods.map((m) => ({
        serviceName: m.serviceName,
        methodName: m.methodName,
        inputType: m.inputType,
        outputType: m.outputType,
        clientStreaming: m.clientStreaming,
        serverStreaming: m.serverStreaming,
      })),
    };
  } catch (error) {
    throw serverFailure(error, request.target);
  }
}

const schemaAccept = "text/plain, application/protobuf, application/octet-stream;q=0.8, */*;q=0.5";

export async function loadSchemaFromUrl(url: string): Promise<GrpcSchema> {
  if (!(isDesktopHost() && desktopPreference() === "local")) {
    const answer = await client().loadGrpcSchemaFromUrl({ url });
    return { name: answer.name, content: answer.content };
  }
  let parsed: URL | undefined;
  try {
    parsed = new URL(url);
  } catch {
    parsed = undefined;
  }
  if (!parsed || (parsed.protocol !== "http:" && parsed.protocol !== "https:")) throw new Error(schemaUrlSchemeText);
  const result = await route({
    method: "GET",
    url,
    headers: [{ name: "Accept", value: schemaAccept }],
    body: new Uint8Array(),
    timeoutMs: 30_000,
    disableRedirects: false,
    skipTlsVerification: false,
  });
  if (result.statusCode < 200 || result.statusCode > 299) throw new Error(schemaFetchFailedText(result.status));
  if (result.truncated) throw new Error(schemaTooLargeText);
  const segments = parsed.pathname.split("/");
  const last = segments[segments.length - 1];
  return { name: last !== "" ? decodeURIComponent(last) : parsed.hostname, content: new TextDecoder().decode(result.body) };
}
