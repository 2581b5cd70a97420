// Every sentence of the timings analysis: the phases, the diagnosis, the comparison's verdicts,
// failures and notes, and the comparison's controls.

export const phaseTexts = {
  blocked: { label: "Queued", hint: "Waiting for a free connection." },
  dns: { label: "DNS", hint: "Looking up the host name." },
  connect: { label: "Connect", hint: "Opening the TCP connection (TLS not included)." },
  tls: { label: "TLS", hint: "The TLS handshake." },
  send: { label: "Send", hint: "Writing the request." },
  wait: { label: "Waiting (TTFB)", hint: "From the request sent to the first byte back: mostly the API." },
  download: { label: "Download", hint: "Reading the response body." },
} as const;

export const coarseWaitHint = "Up to the response headers, connection setup included.";
export const combinedConnect = { label: "Connect (DNS + TCP + TLS)", hint: "Opening the connection: DNS lookup, TCP and TLS together." };

export const diagnosisText = {
  fast: "Fast: under 30 ms in all.",
  spread: "The time is spread across phases.",
  waitCoarse: (p: number) => `${p}% of the time is connecting and the API answering (TTFB).`,
  wait: (p: number) => `${p}% of the time is the API answering (TTFB).`,
  download: (p: number) => `${p}% of the time is downloading the body: check its size and compression.`,
  blocked: (p: number) => `${p}% of the time the request waited for a connection.`,
  setup: (p: number, label: string) => `${p}% of the time is setting up the connection (${label}); later calls reuse it.`,
} as const;

export const rowLabels = {
  total: "Total",
  connection: "DNS + connect + TLS",
  wait: "Waiting (TTFB)",
  download: "Download",
} as const;

export type LocalName = "this computer" | "the Desktop Agent" | "this browser";

export const sameTimeText = (name: string) => `${name} and the Quelvar server take about the same time: the API itself sets the pace.`;
export const fasterText = (faster: string, d: number, slower: string) =>
  `${faster} is ${d} ms faster than ${slower} (median): the difference is the network path, not the API.`;

export const confirmRunsText = (method: string, count: number) => `Send this ${method} ${count} times (it may change data)`;
export const serverFailedText = (text: string) => `The Quelvar server could not send it: ${text}`;
export const noLocalRoadText =
  'Nothing on this computer can send it: open Quelvar Desktop, run "npx @quelvar/cli agent", or install the browser extension to compare.';
export const codesNoteText = (codes: readonly number[], code: number) => ` Note: the runs got HTTP ${codes.join(", ")}, your send got ${code}.`;

export const compareTexts = {
  button: "Compare with the Quelvar server",
  runs: { 3: "3 runs", 5: "5 runs", 10: "10 runs" } as Record<number, string>,
  median: "Median",
  p95: "p95",
  runsLabel: "Runs each way",
  phase: "Phase",
  server: "Quelvar server",
  running: (done: number, total: number) => `Sending ${done} of ${total}…`,
  stopped: "The comparison was stopped.",
  none: "—",
} as const;
