// The response panel's texts: headlines, tabs, empty states, body, binary, cookie, test, timeline
// and event-stream texts.

export const panelTexts = {
  region: "Response",
  running: (name: string) => `Running request · ${name}`,
  runningHint: "Validating draft, resolving variables, and waiting for the response.",
  headlines: {
    success: "Request finished successfully",
    "client-error": "Request returned a client error",
    "server-error": "Server failed to process the request",
    failedBefore: "Request failed before a response was received",
    idle: "No response yet",
  },
  seeConsole: "See the console for the error.",
  previous: (duration: string, bytes: number) => `Previous: ${duration} · ${bytes} B`,
  summary: (ms: number, bytes: number) => `${Math.round(ms)} ms · ${bytes} B`,
  tabs: ["Body", "Headers", "Cookies", "Tests", "Timeline"] as const,
  tabsLabel: "Response views",
  stop: "Stop",
};

export const bodyTexts = {
  filter: "Filter lines",
  noMatch: "(no matching lines)",
  moreLines: (n: number) => `… ${n} more lines`,
  wrap: "Wrap lines",
  copy: "Copy",
  copied: "Copied.",
  download: "Download",
  empty: "(empty body)",
  downloadFailed: "The response could not be downloaded.",
};

export const binaryTexts = {
  title: "Binary response",
  unknownType: "unknown type",
  meta: (type: string, bytes: number) => `${type} · ${bytes} B`,
  preview: "Image preview",
  hex: "Hex",
  hexNote: "The first 64 KiB.",
  base64: "Base64",
  showBase64: "Show Base64",
};

export const headerTexts = {
  name: "Name",
  value: "Value",
  empty: "No response headers",
  emptyHint: "The server did not return visible headers.",
};

export const cookieTexts = {
  name: "Name",
  value: "Value",
  attributes: "Attributes",
  session: "Session cookie",
  empty: "No cookies",
  emptyHint: "No Set-Cookie headers were returned by this response.",
};

export const testTexts = {
  empty: "No tests",
  emptyHint: "Add assertions or pm.test calls to the request to see results here.",
  passed: "Passed",
  failed: "Failed",
  expected: "Expected",
  actual: "Actual",
  inherited: (origin: string) => `From ${origin}`,
  summary: (passed: number, total: number) => `${passed} of ${total} passed`,
};

export const timelineTexts = {
  statusLine: (code: number, text: string) => `HTTP/1.1 ${code} ${text}`.trimEnd(),
  request: "Request",
  responseHeaders: "Response headers",
  timings: "Timings",
  logs: "Network log",
  noLogs: "No log lines for this send.",
};

export const eventTexts = {
  live: (n: number) => `Streaming: ${n} event(s) so far. Stop ends the stream and keeps them.`,
  count: (n: number, stopped: boolean) => `${n} event(s)${stopped ? ", stopped by you" : ""}`,
  at: (ms: number) => `+${Math.round(ms)} ms`,
  defaultName: "message",
  id: (id: string) => `id ${id}`,
  list: "Events",
};

export const faultTexts = {
  title: "SOAP Fault",
  code: "Code",
  reason: "Reason",
  actor: "Actor",
  detail: "Detail",
};
