// The texts of request preparation and validation: the validation titles and details, the empty-URL
// target and the sent User-Agent.

export const userAgent = "Quelvar";
export const emptyUrlTarget = "(empty URL)";

export const validationText = {
  emptyUrl: { title: "Missing request URL", detail: "Request URL is required." },
  unresolved: { title: "Missing environment variable", detail: (names: readonly string[]) => `Missing variables: ${names.map((n) => `{{${n}}}`).join(", ")}` },
  unsupportedScheme: { title: "Unsupported URL scheme", detail: (scheme: string) => `Unsupported URL scheme: ${scheme}.` },
  invalidUrl: { title: "Invalid request URL" },
} as const;
