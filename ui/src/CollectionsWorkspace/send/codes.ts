// The issues a send raises, each with its code, number, severity, title and message, and the
// response state of a status code.
import type { Issue } from "../issues";
import type { ResponseState } from "./types";

export interface IssueCode {
  code: string;
  numericCode: string;
  severity: Issue["severity"];
  title: string;
  message: string;
}

const scoped = (scope: string | undefined, withScope: (s: string) => string, without: string) =>
  scope !== undefined && scope !== "" ? withScope(scope) : without;

export const sendIssues = {
  unsupported: (): IssueCode => ({
    code: "UNSUPPORTED_REQUEST_PROTOCOL",
    numericCode: "1.2.4",
    severity: "warning",
    title: "Protocol is not HTTP",
    message: "Use an HTTP request for this sender. GraphQL, gRPC, WebSocket, Kafka, MQTT, RabbitMQ, and NATS will use separate execution flows.",
  }),
  preRequest: (scope?: string): IssueCode => ({
    code: "PRE_REQUEST_SCRIPT_FAILED",
    numericCode: "1.6.1",
    severity: "error",
    title: "Pre-request script failed",
    message: scoped(scope, (s) => `Fix the ${s} pre-request script before sending.`, "Fix the pre-request script before sending."),
  }),
  beforeQuery: (scope?: string): IssueCode => ({
    ...sendIssues.preRequest(),
    message: scoped(scope, (s) => `Fix the ${s} before-query script before sending.`, "Fix the before-query script before sending."),
  }),
  missingVariable: (title: string): IssueCode => ({
    code: "MISSING_ENVIRONMENT_VARIABLE",
    numericCode: "1.1.1",
    severity: "error",
    title,
    message: "Create the missing variable in the environment or inherited collection/folder variables.",
  }),
  validation: (code: string, title: string, graphql: boolean): IssueCode => ({
    code: `HTTP_${code}`,
    numericCode: "1.1.2",
    severity: "error",
    title,
    message: graphql ? "Fix the GraphQL endpoint URL before sending." : "Fix the request URL before sending it to the backend executor.",
  }),
  postResponse: (scope?: string): IssueCode => ({
    code: "POST_RESPONSE_SCRIPT_FAILED",
    numericCode: "1.6.2",
    severity: "error",
    title: "Post-response script failed",
    message: scoped(
      scope,
      (s) => `The request completed, but the ${s} post-response script failed.`,
      "The request completed, but a post-response script failed. Check the inherited and request scripts.",
    ),
  }),
  afterQuery: (scope?: string): IssueCode => ({
    code: "AFTER_QUERY_SCRIPT_FAILED",
    numericCode: "",
    severity: "error",
    title: "After-response script failed",
    message: scoped(
      scope,
      (s) => `The GraphQL query completed, but the ${s} after-response script failed.`,
      "The GraphQL query completed, but an after-response script failed.",
    ),
  }),
  clientError: (status: string): IssueCode => ({
    code: "HTTP_CLIENT_ERROR",
    numericCode: "1.2.1",
    severity: "error",
    title: `${status} response`,
    message: "The server rejected the request. Check URL, params, headers, body, and environment variables.",
  }),
  serverError: (status: string): IssueCode => ({
    code: "HTTP_SERVER_ERROR",
    numericCode: "1.2.2",
    severity: "error",
    title: `${status} response`,
    message: "The upstream service returned a server error. Check response body and retry when the service is healthy.",
  }),
  executionFailed: (): IssueCode => ({
    code: "HTTP_EXECUTION_FAILED",
    numericCode: "1.2.3",
    severity: "error",
    title: "HTTP request failed",
    message: "The request could not be completed. Check backend availability, target URL, network, and authentication.",
  }),
  operationName: (): IssueCode => ({
    code: "GRAPHQL_OPERATION_NAME_INVALID",
    numericCode: "3.1.4",
    severity: "error",
    title: "GraphQL operation name is invalid",
    message: "Use an operation name that exists in the GraphQL query, or leave the field empty for a single operation.",
  }),
  graphqlErrors: (): IssueCode => ({
    code: "GRAPHQL_RESPONSE_ERRORS",
    numericCode: "",
    severity: "error",
    title: "GraphQL response contains errors",
    message: "The GraphQL endpoint returned an errors array. Check query, variables, auth, and schema.",
  }),
  graphqlFailed: (): IssueCode => ({
    code: "GRAPHQL_EXECUTION_FAILED",
    numericCode: "",
    severity: "error",
    title: "GraphQL request failed",
    message: "The GraphQL request could not be completed. Check endpoint URL, network, TLS, and authentication.",
  }),
};

/** The state of an answer with this status code; 0 (no answer) is a server error. */
export function responseState(statusCode: number): ResponseState {
  if (statusCode >= 500 || statusCode <= 0) return "server-error";
  if (statusCode >= 400) return "client-error";
  return "success";
}

/** The issue a status of 400 or more raises, else none. */
export function statusIssue(statusCode: number, status: string): IssueCode | null {
  if (statusCode >= 500) return sendIssues.serverError(status);
  if (statusCode >= 400) return sendIssues.clientError(status);
  return null;
}

export function issueFrom(code: IssueCode, source: string, detail: string): Issue {
  return { code: code.code, numericCode: code.numericCode, severity: code.severity, source, title: code.title, detail, message: code.message };
}
