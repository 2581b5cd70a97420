// A Node client of the stand-in for its own tests: one service over binary Connect on HTTP/1.1,
// carrying a bearer token the test has added to `state.tokens`.
import { connect, connectNode } from "./deps.mjs";
import { services } from "./proto.mjs";

export function standinClient(apiUrl, serviceName, token = "t") {
  const transport = connectNode.createConnectTransport({
    baseUrl: apiUrl,
    httpVersion: "1.1",
    useBinaryFormat: true,
    interceptors: [(next) => (req) => (req.header.set("authorization", `Bearer ${token}`), next(req))],
  });
  return connect.createClient(services.get(serviceName), transport);
}

/** The error of a call that must fail, as a ConnectError; a call that succeeds fails the test. */
export async function failure(promise) {
  try {
    await promise;
  } catch (error) {
    return connect.ConnectError.from(error);
  }
  throw new Error("the call did not fail");
}
