// Request execution: the one road chooser, the senders behind it, event streams, and gRPC.
export * from "./types";
export { route, senders, chooseRoad, bestLocalRoad } from "./route";
export { sendLocal } from "./local";
export { sendServer } from "./server";
export { sendExtension, extensionStatus, ExtensionError, bridgeChannel } from "./extension";
export { sendDesktop, useDesktopAgent, DesktopAgentError, type DesktopAgent } from "./desktop";
export { useCaptureHook } from "./capture";
export { EventStreamParser, parseEventStream, isEventStreamType } from "./sse";
export { isPrivateUrl, isPrivateHost } from "./private";
export { normaliseTimings } from "./timings";
export { reasonPhrase } from "./reason";
export { executeGrpc, inspectGrpc, loadSchemaFromUrl } from "./grpc";
export { buildGrpcRequest, grpcSourceOf, parseGrpcAddress, type GrpcSource, type GrpcCallSettings, type GrpcBuildOptions } from "./grpc-request";
export { desktopSendViaKey, webSendViaKey } from "./prefs";
