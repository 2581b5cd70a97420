// The protocol definitions: the method names of the three main services against a fixture list,
// the execution messages' field numbers, the frozen field list, and a clean protoc run.
import { execFileSync, spawnSync } from "node:child_process";
import { appendFileSync, readFileSync, readdirSync, statSync } from "node:fs";
import { join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { IdentityService, SessionService } from "../gen/movrane/identity/v1/identity_pb.js";
import { QuelvarService } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { entryLine, fieldEntries, reservesNumber, unkeptFrozenLines } from "./fields";
import { protocolFiles } from "./files";

const repo = resolve(process.cwd(), "..");
const frozenPath = join(repo, "proto", "frozen-fields.txt");
const fixture = JSON.parse(readFileSync(join(process.cwd(), "src", "protocol", "method-names.json"), "utf8")) as Record<string, string[]>;

describe("services", () => {
  it.each([
    ["movrane.quelvar.v1.QuelvarService", QuelvarService, 122],
    ["movrane.identity.v1.IdentityService", IdentityService, 42],
    ["movrane.identity.v1.SessionService", SessionService, 8],
  ] as const)("%s has exactly the listed methods", (name, service, count) => {
    expect(service.typeName).toBe(name);
    expect(fixture[name]).toHaveLength(count);
    expect(service.methods.map((m) => m.name)).toEqual(fixture[name]);
  });

  it("every method takes <Method>Request and returns <Method>Response; two stream from the server", () => {
    const streaming: string[] = [];
    for (const file of protocolFiles) {
      for (const service of file.services) {
        for (const method of service.methods) {
          expect(method.input.typeName.endsWith(`.${method.name}Request`)).toBe(true);
          expect(method.output.typeName.endsWith(`.${method.name}Response`)).toBe(true);
          if (method.methodKind === "server_streaming") streaming.push(method.name);
          else expect(method.methodKind).toBe("unary");
        }
      }
    }
    expect(streaming.sort()).toEqual(["StreamHttpRequest", "WatchChanges"]);
  });
});

describe("execution messages", () => {
  const lines = new Set(fieldEntries(protocolFiles).map(entryLine));
  const q = "movrane.quelvar.v1.";
  const expected = [
    `${q}ExecuteHttpRequestRequest method 1 string`,
    `${q}ExecuteHttpRequestRequest headers 3 repeated ${q}HttpHeader`,
    `${q}ExecuteHttpRequestRequest body 4 bytes`,
    `${q}ExecuteHttpRequestRequest timeout_ms 5 int32`,
    `${q}ExecuteHttpRequestRequest disable_redirects 7 bool`,
    `${q}ExecuteHttpRequestResponse duration_ms 5 int64`,
    `${q}ExecuteHttpRequestResponse timings 6 ${q}HttpTimings`,
    `${q}HttpHeader name 1 string`,
    `${q}HttpHeader value 2 string`,
    `${q}HttpTimings blocked_ms 1 double`,
    `${q}HttpTimings total_ms 8 double`,
    `${q}HttpTimings connection_reused 9 bool`,
    `${q}HttpTimings redirects 11 int32`,
    `${q}StreamHttpRequestRequest request 1 ${q}ExecuteHttpRequestRequest`,
    `${q}StreamHttpRequestResponse done 3 ${q}ExecuteHttpRequestResponse`,
    `${q}ExecuteGrpcRequestRequest max_response_message_mb 13 int32`,
    `${q}ExecuteGrpcRequestResponse error_grpc_status 10 string`,
    `${q}InspectGrpcReflectionResponse methods 3 repeated ${q}GrpcReflectionMethod`,
    `${q}GrpcReflectionMethod server_streaming 6 bool`,
    `${q}CompileGrpcSchemaResponse file_descriptor_set 1 bytes`,
    `${q}Request version 15 int64`,
    `${q}Request protocol 5 ${q}RequestProtocol`,
    "movrane.errors.v1.ErrorDetail msg 1 string",
    "movrane.errors.v1.ErrorDetail code 2 string",
    "movrane.errors.v1.ErrorDetail grpc_status 3 string",
    "movrane.identity.v1.SignInRequest organization_id 3 string",
    "movrane.identity.v1.SignInRequest organization_identifier 4 string",
  ];
  it.each(expected)("%s", (line) => {
    expect(lines.has(line)).toBe(true);
  });

  it("HttpHeader and HttpTimings are defined once; the stream answer is one of head, chunk, done", () => {
    const names = protocolFiles.flatMap((f) => f.messages.map((m) => m.name));
    expect(names.filter((n) => n === "HttpHeader")).toHaveLength(1);
    expect(names.filter((n) => n === "HttpTimings")).toHaveLength(1);
    const stream = protocolFiles.flatMap((f) => f.messages).find((m) => m.typeName === `${q}StreamHttpRequestResponse`)!;
    expect(stream.oneofs.map((o) => o.fields.map((f) => `${f.name} ${f.number}`))).toEqual([["head 1", "chunk 2", "done 3"]]);
    const protocol = protocolFiles.flatMap((f) => f.enums).find((e) => e.typeName === `${q}RequestProtocol`)!;
    expect(protocol.values.map((v) => [v.name, v.number])).toEqual([
      ["REQUEST_PROTOCOL_UNSPECIFIED", 0], ["REQUEST_PROTOCOL_HTTP", 1], ["REQUEST_PROTOCOL_GRAPHQL", 2],
      ["REQUEST_PROTOCOL_GRPC", 3], ["REQUEST_PROTOCOL_WEBSOCKET", 4], ["REQUEST_PROTOCOL_KAFKA", 5],
      ["REQUEST_PROTOCOL_MQTT", 6], ["REQUEST_PROTOCOL_RABBITMQ", 7], ["REQUEST_PROTOCOL_NATS", 8],
      ["REQUEST_PROTOCOL_MCP", 9], ["REQUEST_PROTOCOL_SOAP", 10],
    ]);
  });
});

describe("frozen field list", () => {
  const current = fieldEntries(protocolFiles).map(entryLine);
  const frozen = readFileSync(frozenPath, "utf8").split("\n").filter((line) => line !== "" && !line.startsWith("#"));

  it("keeps every frozen entry with its number and type, or reserves its number", () => {
    expect(unkeptFrozenLines(frozen, protocolFiles)).toEqual([]);
  });

  it("a retired field passes only through its message's reserved number", () => {
    const printer = "movrane.printers.v1.Printer";
    expect(reservesNumber(protocolFiles, printer, 7)).toBe(true);
    expect(reservesNumber(protocolFiles, printer, 19)).toBe(false);
    expect(
      unkeptFrozenLines(
        [
          `${printer} runtime 7 string`, // retired and reserved
          `${printer} name 4 string`, // kept as it is
          `${printer} name 4 int32`, // a retyped field
          `${printer} gone 99 string`, // a deleted field whose number is not reserved
          "movrane.printers.v1.ProbeMoonrakerResponse runtime 3 string", // retired and reserved
          "movrane.printers.v1.ProbeMoonrakerResponse base_url 5 string", // a renumbered field
        ],
        protocolFiles,
      ),
    ).toEqual([`${printer} name 4 int32`, `${printer} gone 99 string`, "movrane.printers.v1.ProbeMoonrakerResponse base_url 5 string"]);
  });

  it("lists every field (new ones: UPDATE_FROZEN=1 npx vitest run src/protocol)", () => {
    const known = new Set(frozen);
    const added = current.filter((line) => !known.has(line));
    // Appends only: an entry once written is never rewritten.
    if (process.env.UPDATE_FROZEN === "1" && added.length > 0) appendFileSync(frozenPath, added.join("\n") + "\n");
    else expect(added).toEqual([]);
  });
});

describe("protoc", () => {
  it("compiles every file without a warning", () => {
    const root = join(repo, "proto");
    const files = (function walk(dir: string): string[] {
      return readdirSync(dir).flatMap((name) => {
        const path = join(dir, name);
        return statSync(path).isDirectory() ? walk(path) : name.endsWith(".proto") ? [relative(root, path)] : [];
      });
    })(root);
    expect(files.length).toBeGreaterThanOrEqual(15);
    const run = spawnSync("protoc", [`-I${root}`, "-o/dev/null", ...files], { encoding: "utf8" });
    expect(run.stderr).toBe("");
    expect(run.status).toBe(0);
    expect(execFileSync("protoc", ["--version"], { encoding: "utf8" })).toMatch(/^libprotoc /);
  });
});
