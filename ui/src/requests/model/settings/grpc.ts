// gRPC request settings: service and method, the schema source and its last reflection answer,
// transport options, limits and scripts, with their defaults and their reader.
import type { ReflectionMethod } from "../../../host/records";
import { boolOr, isObject, objectOr, textOr } from "../json-values";
import { readShape } from "./shape";

// A listed method is kept as the host's reflection answer gives it, whichever road listed it.
export type { ReflectionMethod } from "../../../host/records";

export interface GrpcSettings {
  serviceName: string;
  methodName: string;
  serviceDefinition: string;
  schemaName: string;
  schemaUrl: string;
  tlsServerName: string;
  reflectionCheckedAt: string;
  reflectionError: string;
  schemaSource: string;
  useReflection: boolean;
  plaintext: boolean;
  emitDefaultValues: boolean;
  maxResponseMessageMb: number;
  timeoutMs: number;
  reflectionTimeoutMs: number;
  reflectionServiceNames: string[];
  reflectionMethods: ReflectionMethod[];
  scripts: { beforeInvoke: string; onMessage: string; afterResponse: string };
}

export function defaultGrpcSettings(): GrpcSettings {
  return {
    serviceName: "",
    methodName: "",
    serviceDefinition: "",
    schemaName: "",
    schemaUrl: "",
    tlsServerName: "",
    reflectionCheckedAt: "",
    reflectionError: "",
    schemaSource: "reflection",
    useReflection: true,
    plaintext: false,
    emitDefaultValues: true,
    maxResponseMessageMb: 10,
    timeoutMs: 0,
    reflectionTimeoutMs: 30000,
    reflectionServiceNames: [],
    reflectionMethods: [],
    scripts: { beforeInvoke: "", onMessage: "", afterResponse: "" },
  };
}

function readReflectionMethods(value: unknown): ReflectionMethod[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((entry) => isObject(entry) && typeof entry.serviceName === "string" && typeof entry.methodName === "string")
    .map((entry) => ({
      serviceName: entry.serviceName,
      methodName: entry.methodName,
      inputType: textOr(entry.inputType),
      outputType: textOr(entry.outputType),
      clientStreaming: boolOr(entry.clientStreaming, false),
      serverStreaming: boolOr(entry.serverStreaming, false),
    }));
}

export function readGrpcSettings(stored: unknown): GrpcSettings {
  const source = objectOr(stored);
  const grpc = readShape(defaultGrpcSettings(), source);
  grpc.reflectionServiceNames = Array.isArray(source.reflectionServiceNames)
    ? source.reflectionServiceNames.filter((name): name is string => typeof name === "string")
    : [];
  grpc.reflectionMethods = readReflectionMethods(source.reflectionMethods);
  return grpc;
}
