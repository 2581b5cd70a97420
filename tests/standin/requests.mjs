// The stand-in's request methods beyond plain HTTP: gRPC execution, reflection and schema
// loading answered from scripted fixtures for loopback targets only, example responses (one default
// per request),
// and the switch that leaves StreamHttpRequest out, as an older server does.
import { randomUUID } from "node:crypto";
import { connect } from "./deps.mjs";
import { destinationRefused } from "./handlers.mjs";

const { Code, ConnectError } = connect;
const loopbackNames = new Set(["127.0.0.1", "localhost", "::1", "[::1]"]);

/** The host of "host:port", "[v6]:port", or a grpc(s):// address; decided on the text alone. */
function grpcHost(target) {
  const text = String(target).trim().replace(/^grpcs?:\/\//i, "");
  const bracket = /^\[([^\]]*)\]/.exec(text);
  if (bracket) return bracket[1];
  return text.split("/")[0].replace(/:\d*$/, "");
}

function requireLoopback(target) {
  if (!loopbackNames.has(grpcHost(target).toLowerCase())) throw new ConnectError(destinationRefused, Code.PermissionDenied);
}

/** What the gRPC methods answer; tests replace entries through `state.grpcFixtures`. */
export function grpcFixtures() {
  return {
    execute: (req) => ({
      statusCode: 0,
      status: "OK",
      metadata: [{ name: "content-type", value: "application/grpc" }],
      trailers: [],
      messageJson: JSON.stringify({ service: req.serviceName, method: req.methodName, received: JSON.parse(req.bodyJson || "{}") }),
      durationMs: 1n,
      errorMessage: "",
      methodType: "unary",
      errorCode: "",
      errorGrpcStatus: "",
    }),
    inspect: (req) => ({
      schemaName: req.target,
      serviceNames: ["demo.Echo"],
      methods: [
        { serviceName: "demo.Echo", methodName: "Unary", inputType: "demo.Ping", outputType: "demo.Pong", clientStreaming: false, serverStreaming: false },
        { serviceName: "demo.Echo", methodName: "Serve", inputType: "demo.Ping", outputType: "demo.Pong", clientStreaming: false, serverStreaming: true },
      ],
    }),
  };
}

async function loadSchema(url, signal) {
  let parsed;
  try {
    parsed = new URL(url);
  } catch {
    throw new ConnectError("grpc schema url must use http or https", Code.InvalidArgument);
  }
  if (parsed.protocol !== "http:" && parsed.protocol !== "https:") {
    throw new ConnectError("grpc schema url must use http or https", Code.InvalidArgument);
  }
  if (!loopbackNames.has(parsed.hostname)) throw new ConnectError(destinationRefused, Code.PermissionDenied);
  const response = await fetch(parsed, { signal });
  if (!response.ok) throw new ConnectError(`fetch grpc schema: ${response.status} ${response.statusText}`, Code.FailedPrecondition);
  const last = parsed.pathname.split("/").pop();
  return { name: last || parsed.hostname, content: await response.text() };
}

/** The saved examples; a reset empties them. */
export function seedRequestState() {
  return { examples: new Map() };
}

/**
 * Adds the methods to the handler table. `streamHttp: false` removes StreamHttpRequest, so the
 * server answers it "unimplemented".
 */
export function addRequestHandlers(handlers, state, { streamHttp = true } = {}) {
  state.grpcFixtures ??= grpcFixtures();
  state.examples ??= new Map();
  const service = handlers["movrane.quelvar.v1.QuelvarService"];
  if (!streamHttp) delete service.streamHttpRequest;
  Object.assign(service, {
    executeGrpcRequest(req) {
      requireLoopback(req.target);
      return state.grpcFixtures.execute(req);
    },
    inspectGrpcReflection(req) {
      requireLoopback(req.target);
      return state.grpcFixtures.inspect(req);
    },
    loadGrpcSchemaFromUrl: (req, context) => loadSchema(req.url, context.signal),
    saveRequestExample(req) {
      const incoming = req.example;
      if (!incoming) throw new ConnectError("An example to save is needed.", Code.InvalidArgument);
      const at = new Date().toISOString();
      const stored = state.examples.get(incoming.id);
      const example = { ...incoming, id: incoming.id || randomUUID(), createdAt: stored?.createdAt ?? at, updatedAt: at };
      // A request has at most one default example: marking one clears the others.
      if (example.isDefault) {
        for (const [id, other] of state.examples) {
          if (other.requestId === example.requestId && id !== example.id && other.isDefault) state.examples.set(id, { ...other, isDefault: false });
        }
      }
      state.examples.set(example.id, example);
      return { example };
    },
    listRequestExamples(req) {
      const examples = [...state.examples.values()]
        .filter((example) => example.requestId === req.requestId)
        .sort((a, b) => a.sortOrder - b.sortOrder || a.createdAt.localeCompare(b.createdAt));
      return { examples };
    },
    deleteRequestExample(req) {
      if (!state.examples.delete(req.id)) throw new ConnectError("That example does not exist.", Code.NotFound);
      return {};
    },
  });
  return handlers;
}
