// The run step's texts: warnings, failure messages and the base-URL hint.

export const stepText = {
  notApplied: (mode: string) => `"${mode}" auth is not applied by the collection runner yet.`,
  binaryLeftOut: "Binary bodies are not sent by the collection runner yet; the body was left out.",
  scriptsOff: "Scripts are turned off for this run, so pre-request and test scripts did not run.",
  unsupported: (protocol: string) => `${protocol} requests are interactive and are not sent by the collection runner; open the request to send it.`,
  unresolved: (names: readonly string[]) => `Sent with unresolved variables: ${names.map((n) => `{{${n}}}`).join(", ")}.`,
  noResponse: "No response.",
  tooManyRedirects: (n: number) => `Stopped after ${n} redirects.`,
  truncated: (size: number) => `\n… [truncated, ${size} bytes in total]`,
  noBase: (where: string, names: string, variables: readonly string[]) =>
    `No base URL for this relative URL in ${where}: looked for ${names} (an http(s) URL or host:port).` +
    (variables.length > 0 ? ` Its variables: ${variables.join(", ")}.` : ""),
  inEnvironment: (name: string) => `environment "${name}"`,
  noEnvironment: "no environment (choose one)",
  collectionScope: (name: string) => `Collection ${name}`,
  folderScope: (name: string) => `Folder ${name}`,
  grpcLabel: "gRPC",
} as const;

export const baseCandidates = ["baseUrl", "base_url", "baseURL", "url", "apiUrl", "api_url", "host"] as const;
