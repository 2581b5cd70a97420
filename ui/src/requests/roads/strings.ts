// Every sentence the request roads show, in one place: the road choice, the extension bridge,
// the server road and the gRPC road.

export const cancelledText = "The request was cancelled";

export const desktopAgentMissingText =
  'Settings say to send requests through the Desktop Agent, but neither Quelvar Desktop nor the Quelvar agent runs on this computer. Open the desktop app or run "npx @quelvar/cli agent", then send the request again, or switch Settings | Requests back to Auto.';

export const extensionMissingText =
  "Settings say to send requests from this browser, but the Quelvar browser extension was not found. Install or enable it and reload this page, or switch Settings | Requests back to Auto.";

export const serverCannotReachText =
  "The Quelvar server cannot reach localhost, your private network or VPN. Open Quelvar Desktop on this computer to send such requests through it, or install the Quelvar browser extension (then reload this page) to send them from this browser.";

export const serverCannotReachGrpcText =
  'The Quelvar server cannot reach localhost, your private network or VPN. Open Quelvar Desktop on this computer, or run "npx @quelvar/cli agent" in a terminal, to send gRPC requests from this computer.';

export const destinationRefusedPattern = /destination address is not allowed/i;

export const extensionNoAnswerText = "The Quelvar browser extension did not answer.";
export const extensionFailedText = "The browser extension could not send the request.";

export const serverNoResponseText = "The server ended the call without a response.";

/** No local agent answers on this computer (the agent client's own text, and the roads' without it). */
export const desktopAgentNotRunningText =
  "Neither Quelvar Desktop nor the Quelvar agent runs on this computer. Open the desktop app, or run \"npx @quelvar/cli agent\" in a terminal, and send the request again.";

export const grpcHttpSchemeText =
  "A gRPC URL starts with grpc:// (plaintext) or grpcs:// (TLS), or is just host:port. http:// and https:// are not gRPC addresses: use a variable without the scheme, e.g. grpc://{{grpcHost}} with grpcHost = localhost:8081.";

export function grpcIncompleteText(missing: string[]): string {
  return `The gRPC target is incomplete: missing ${missing.join(", ")}. Use host:port and pick a service and method in the request.`;
}

export function reflection404Text(target: string): string {
  return `Server reflection failed: ${target} answered HTTP 404 for both grpc.reflection.v1 and v1alpha. The server there does not serve gRPC reflection: turn reflection on in that server (grpc-go: reflection.Register; connect-go: grpcreflect), check that the port is the gRPC port and no other program listens on it, or load the .proto under File, URL or Paste.`;
}

export const schemaUrlSchemeText = "grpc schema url must use http or https";
export const schemaTooLargeText = "grpc schema is too large";
export function schemaFetchFailedText(status: string): string {
  return `fetch grpc schema: ${status}`;
}
