// A collection's gRPC request as the host's `GrpcRequest`: the address text read for scheme,
// host, service and method, the settings copied, and the time limits of runs and of the editor.
import { readRequestSettings, type GrpcSettings } from "../model/settings";
import { grpcHttpSchemeText, grpcIncompleteText } from "./strings";
import type { GrpcRequest, Header } from "./types";

export interface GrpcAddress {
  host: string;
  service: string;
  method: string;
  plaintext: boolean;
  /** "grpc://" or "grpcs://", host, "/", service, "/", method. */
  canonical: string;
}

const httpScheme = /^(grpcs?:\/\/)?https?:\/\/?/i;

/** Throws the gRPC URL text for an http(s) address; parts may come out empty. */
export function parseGrpcAddress(text: string, ownPlaintext: boolean, ownService = "", ownMethod = ""): GrpcAddress {
  let rest = text.trim();
  if (httpScheme.test(rest)) throw new Error(grpcHttpSchemeText);
  let plaintext = ownPlaintext;
  const scheme = /^(grpcs?):\/\//i.exec(rest);
  if (scheme) {
    plaintext = scheme[1].toLowerCase() === "grpc";
    rest = rest.slice(scheme[0].length);
  }
  const [host = "", ...more] = rest.split("/").filter((part) => part !== "");
  let service = "";
  let method = "";
  if (more.length >= 2) {
    method = more[more.length - 1];
    service = more.slice(0, -1).join("/");
  } else if (more.length === 1 && more[0].includes(".")) {
    service = more[0];
  }
  if (ownService.trim() !== "") service = ownService;
  if (ownMethod.trim() !== "") method = ownMethod;
  return { host, service, method, plaintext, canonical: `${plaintext ? "grpc" : "grpcs"}://${host}/${service}/${method}` };
}

export interface MetadataRow {
  key: string;
  value: string;
  enabled: boolean;
}

/** The parts of a request's gRPC settings that a call is made from. */
export type GrpcCallSettings = Pick<
  GrpcSettings,
  | "serviceName"
  | "methodName"
  | "plaintext"
  | "tlsServerName"
  | "emitDefaultValues"
  | "useReflection"
  | "serviceDefinition"
  | "timeoutMs"
  | "maxResponseMessageMb"
>;

export interface GrpcSource {
  url: string;
  body: string;
  metadata: MetadataRow[];
  validateTlsCertificates: boolean;
  grpc: GrpcCallSettings;
}

export interface GrpcBuildOptions {
  /** Resolves the variables of a text. */
  resolve?: (text: string) => string;
  /** The headers the request's authorization produces; none when not given. */
  authorizationHeaders?: Header[];
  /** Present in a run: its time limit and its default. */
  run?: { timeLimitMs: number; defaultTimeoutMs: number };
}

/** The parts of a stored request (or a draft) that a gRPC call is made from. */
export function grpcSourceOf(request: { url: string; body: string; settingsJson: string }): GrpcSource {
  const settings = readRequestSettings(request.settingsJson);
  return {
    url: request.url,
    body: request.body,
    metadata: settings.http.metadata,
    validateTlsCertificates: settings.http.options.validateTlsCertificates,
    grpc: settings.grpc,
  };
}

const editorTimeoutMs = 30_000;
const runMessageMb = 4;

export function buildGrpcRequest(source: GrpcSource, options: GrpcBuildOptions = {}): { request: GrpcRequest; address: string } {
  const resolve = options.resolve ?? ((text: string) => text);
  const { grpc, run } = { grpc: source.grpc, run: options.run };
  const address = parseGrpcAddress(resolve(source.url), grpc.plaintext, grpc.serviceName, grpc.methodName);
  const missing = (["host", "service", "method"] as const).filter((part) => address[part].trim() === "");
  if (missing.length > 0) throw new Error(grpcIncompleteText(missing));

  const metadata: Header[] = source.metadata
    .filter((row) => row.enabled && row.key.trim() !== "")
    .map((row) => ({ name: row.key.trim(), value: resolve(row.value) }));
  metadata.push(...(options.authorizationHeaders ?? []));
  const body = resolve(source.body);

  let timeoutMs: number;
  if (run) timeoutMs = run.timeLimitMs > 0 ? run.timeLimitMs : grpc.timeoutMs > 0 ? grpc.timeoutMs : run.defaultTimeoutMs;
  else timeoutMs = grpc.timeoutMs > 0 ? grpc.timeoutMs : editorTimeoutMs;

  return {
    address: address.canonical,
    request: {
      target: address.host,
      serviceName: address.service,
      methodName: address.method,
      metadata,
      bodyJson: body.trim() === "" ? "{}" : body,
      timeoutMs,
      plaintext: address.plaintext,
      skipTlsVerification: !source.validateTlsCertificates,
      useReflection: grpc.useReflection,
      serviceDefinition: grpc.serviceDefinition,
      tlsServerName: grpc.tlsServerName,
      emitDefaultValues: grpc.emitDefaultValues,
      maxResponseMessageMb: run ? (grpc.maxResponseMessageMb > 0 ? grpc.maxResponseMessageMb : runMessageMb) : grpc.maxResponseMessageMb,
    },
  };
}
