// Building the host's GrpcRequest: addresses, the refusals, and the settings of runs and the editor.
import { describe, expect, it } from "vitest";
import { buildGrpcRequest, grpcSourceOf, parseGrpcAddress, type GrpcSource } from "./grpc-request";
import { defaultRequestSettings, writeRequestSettings } from "../model/settings";
import { grpcHttpSchemeText } from "./strings";

describe("gRPC addresses", () => {
  it.each([
    ["grpc://localhost:50051/pkg.Svc/Get", false, { host: "localhost:50051", service: "pkg.Svc", method: "Get", plaintext: true, canonical: "grpc://localhost:50051/pkg.Svc/Get" }],
    ["grpcs://api.example.test:443/pkg.Svc/Get", true, { host: "api.example.test:443", service: "pkg.Svc", method: "Get", plaintext: false, canonical: "grpcs://api.example.test:443/pkg.Svc/Get" }],
    ["localhost:8081/pkg.Svc/Get", true, { host: "localhost:8081", service: "pkg.Svc", method: "Get", plaintext: true, canonical: "grpc://localhost:8081/pkg.Svc/Get" }],
    ["localhost:8081", false, { host: "localhost:8081", service: "", method: "", plaintext: false, canonical: "grpcs://localhost:8081//" }],
    ["grpc://h:1/pkg.Svc", false, { host: "h:1", service: "pkg.Svc", method: "", plaintext: true, canonical: "grpc://h:1/pkg.Svc/" }],
    ["grpc://h:1/Get", false, { host: "h:1", service: "", method: "", plaintext: true, canonical: "grpc://h:1//" }],
    ["grpc://h:1//a/b.Svc//Get/", false, { host: "h:1", service: "a/b.Svc", method: "Get", plaintext: true, canonical: "grpc://h:1/a/b.Svc/Get" }],
    ["  GRPC://h:1/s.S/M  ", false, { host: "h:1", service: "s.S", method: "M", plaintext: true, canonical: "grpc://h:1/s.S/M" }],
  ])("%s", (text, plaintext, expected) => {
    expect(parseGrpcAddress(text, plaintext)).toEqual(expected);
  });

  it.each(["https://api.example.test/pkg.Svc/Get", "http://localhost:8080", "http:/localhost", "grpc://https://h/s.S/M", "grpcs://http:/h", "HTTPS://h"])(
    "%s is refused with the gRPC URL text",
    (text) => {
      expect(() => parseGrpcAddress(text, false)).toThrow(grpcHttpSchemeText);
    },
  );

  it("the request's own service and method win when not blank", () => {
    expect(parseGrpcAddress("grpc://h:1/a.B/C", false, "x.Y", " ")).toMatchObject({ service: "x.Y", method: "C", canonical: "grpc://h:1/x.Y/C" });
  });
});

function source(overrides: Partial<GrpcSource> = {}, grpc: Partial<GrpcSource["grpc"]> = {}): GrpcSource {
  return {
    url: "grpc://{{host}}/pkg.Svc/Get",
    body: "",
    metadata: [],
    validateTlsCertificates: true,
    ...overrides,
    grpc: {
      serviceName: "", methodName: "", plaintext: false, tlsServerName: "", emitDefaultValues: true,
      useReflection: true, serviceDefinition: "", timeoutMs: 0, maxResponseMessageMb: 10, ...grpc,
    },
  };
}

const resolve = (text: string) => text.replaceAll("{{host}}", "localhost:50051").replaceAll("{{v}}", "value");

describe("GrpcRequest builder", () => {
  it("fills every field from the request", () => {
    const built = buildGrpcRequest(
      source(
        {
          body: ' {"a":"{{v}}"} ',
          validateTlsCertificates: false,
          metadata: [
            { key: " x-one ", value: "{{v}}", enabled: true },
            { key: "x-off", value: "1", enabled: false },
            { key: "  ", value: "blank name", enabled: true },
          ],
        },
        { tlsServerName: "peer.test", emitDefaultValues: false, useReflection: false, serviceDefinition: "syntax = \"proto3\";" },
      ),
      { resolve, authorizationHeaders: [{ name: "authorization", value: "Bearer t" }] },
    );
    expect(built).toEqual({
      address: "grpc://localhost:50051/pkg.Svc/Get",
      request: {
        target: "localhost:50051",
        serviceName: "pkg.Svc",
        methodName: "Get",
        metadata: [{ name: "x-one", value: "value" }, { name: "authorization", value: "Bearer t" }],
        bodyJson: ' {"a":"value"} ',
        timeoutMs: 30_000,
        plaintext: true,
        skipTlsVerification: true,
        useReflection: false,
        serviceDefinition: 'syntax = "proto3";',
        tlsServerName: "peer.test",
        emitDefaultValues: false,
        maxResponseMessageMb: 10,
      },
    });
  });

  it("a blank body is {}", () => {
    expect(buildGrpcRequest(source({ body: "  \n" }), { resolve }).request.bodyJson).toBe("{}");
  });

  it.each([
    ["grpc://localhost:50051", ["service", "method"]],
    // Empty parts are dropped, so the first part left is read as the host.
    ["grpc:///pkg.Svc/Get", ["service", "method"]],
    ["grpc://", ["host", "service", "method"]],
    ["", ["host", "service", "method"]],
  ])("%s is incomplete", (url, missing) => {
    expect(() => buildGrpcRequest(source({ url }), { resolve })).toThrow(
      `The gRPC target is incomplete: missing ${missing.join(", ")}. Use host:port and pick a service and method in the request.`,
    );
  });

  it.each([
    ["editor, no limit of its own", undefined, 0, 0, 30_000, 0],
    ["editor, its own limit and size", undefined, 5_000, 16, 5_000, 16],
    ["run, the run's limit wins", { timeLimitMs: 9_000, defaultTimeoutMs: 60_000 }, 5_000, 0, 9_000, 4],
    ["run, the request's limit next", { timeLimitMs: 0, defaultTimeoutMs: 60_000 }, 5_000, 2, 5_000, 2],
    ["run, the run's default last", { timeLimitMs: 0, defaultTimeoutMs: 60_000 }, 0, -1, 60_000, 4],
  ])("%s", (_name, run, timeoutMs, size, expectedTimeout, expectedSize) => {
    const { request } = buildGrpcRequest(source({}, { timeoutMs, maxResponseMessageMb: size }), { resolve, run });
    expect([request.timeoutMs, request.maxResponseMessageMb]).toEqual([expectedTimeout, expectedSize]);
  });
});

describe("GrpcRequest from a stored request", () => {
  it("takes the gRPC settings, the metadata rows and the certificate option from its settings", () => {
    const settings = defaultRequestSettings();
    settings.grpc = { ...settings.grpc, serviceName: "demo.Echo", methodName: "Unary", plaintext: true, useReflection: false, serviceDefinition: "syntax" };
    settings.http.metadata = [{ id: "row:1", key: "x-trace", value: "1", description: "", enabled: true }];
    settings.http.options = { ...settings.http.options, validateTlsCertificates: false };
    const { request, address } = buildGrpcRequest(grpcSourceOf({ url: "localhost:50051", body: "", settingsJson: writeRequestSettings(settings) }));
    expect(address).toBe("grpc://localhost:50051/demo.Echo/Unary");
    expect(request).toMatchObject({
      target: "localhost:50051", serviceName: "demo.Echo", methodName: "Unary", plaintext: true, useReflection: false,
      serviceDefinition: "syntax", skipTlsVerification: true, metadata: [{ name: "x-trace", value: "1" }], emitDefaultValues: true, maxResponseMessageMb: 10,
    });
  });

  it("stored settings that do not parse read as the defaults", () => {
    expect(() => buildGrpcRequest(grpcSourceOf({ url: "grpc://localhost:50051", body: "", settingsJson: "[]" }))).toThrow(
      "The gRPC target is incomplete: missing service, method. Use host:port and pick a service and method in the request.",
    );
  });
});
