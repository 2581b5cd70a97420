// The Python snippet: requests, the body sent as UTF-8 bytes so requests never re-encodes it.
import { jsonQuote } from "../quoting";
import type { SnippetRequest } from "../snippetRequest";
import { headerObject } from "./common";

export function python(r: SnippetRequest): string {
  const lines = ["import requests", "", `url = ${jsonQuote(r.url)}`];
  const args = [jsonQuote(r.method), "url"];
  if (r.headers.length > 0) {
    lines.push(`headers = ${headerObject(r.headers, r.indent, 1, (h) => `${jsonQuote(h.name)}: ${jsonQuote(h.value)}`)}`);
    args.push("headers=headers");
  }
  if (r.hasBody) {
    lines.push(`payload = ${jsonQuote(r.body)}`);
    args.push('data=payload.encode("utf-8")');
  }
  if (r.seconds) args.push(`timeout=${r.seconds}`);
  if (!r.followRedirects) args.push("allow_redirects=False");
  lines.push("", `response = requests.request(${args.join(", ")})`, "print(response.status_code, response.text)");
  return lines.join("\n");
}
