// The texts of sending: status lines, console lines and the bodies of answers made on the page.

export const sendTexts = {
  send: "Send",
  sending: "Sending…",
  stop: "Stop",
  noPermission: "You do not have permission to send requests.",
  unsupportedDetail: (protocol: string) => `${protocol} execution is not wired to the HTTP sender.`,
  preRequestFailed: "Pre-request script failed",
  preRequestStatus: "Pre-request script failed.",
  clientErrorStatus: "Request returned a client error.",
  validationConsole: "Request validation failed before send",
  finishedOk: "Request finished successfully.",
  finishedError: "Request finished with an error response.",
  failedBefore: "Request failed before a response was received.",
  prepared: (protocol: string, headers: number, mode: string, format: string, variables: readonly string[]) =>
    `Protocol: ${protocol}. Headers: ${headers}. Body mode: ${mode}/${format}. Variables: ${variableList(variables)}.`,
  answered: (status: string, ms: number, bytes: number) => `${status} · ${Math.round(ms)} ms · ${bytes} B`,
  road: (road: string) => `Sent via ${road}.`,
  droppedHeaders: (names: string) => `The browser extension did not send these headers: ${names}.`,
  postResponseFailed: "The post-response script failed.",
  contractWarning: "Contract check",
  requestSource: "Request",
  runtimeSource: "Runtime",
  // GraphQL
  operationNameInvalid: "GraphQL operation name is invalid",
  graphqlVariablesInvalid: (message: string) => `The GraphQL variables are not valid JSON: ${message}`,
  graphqlPrepared: (headers: number, variables: readonly string[]) => `GraphQL endpoint. Headers: ${headers}. Variables: ${variableList(variables)}.`,
  graphqlValidation: "GraphQL request validation failed.",
  graphqlErrorsStatus: (status: string) => `${status} · GraphQL errors`,
  graphqlWithErrors: "GraphQL query finished with errors.",
  graphqlOk: "GraphQL query finished successfully.",
  graphqlFailedBefore: "GraphQL request failed before a response was received.",
  afterQueryFailed: "The after-response script failed.",
};

function variableList(names: readonly string[]): string {
  return names.length === 0 ? "none" : names.map((n) => `{{${n}}}`).join(", ");
}

export const roadNames: Record<string, string> = {
  local: "this computer",
  server: "the Quelvar server",
  extension: "the browser extension",
  desktop: "Quelvar Desktop",
};
