// The command-line snippets: cURL and HTTPie for a POSIX shell (single quotes throughout, so no
// "$", backtick or backslash is ever interpreted), and PowerShell's Invoke-RestMethod.
import { powershellQuote, shellQuote } from "../quoting";
import type { SnippetRequest } from "../snippetRequest";

/** Lines after the first, each on its own line one unit in, joined by " \" line ends. */
function continued(first: string, rest: readonly string[], indent: string): string {
  return [first, ...rest.map((line) => indent + line)].join(" \\\n");
}

export function curl(r: SnippetRequest): string {
  const options = [`--url ${shellQuote(r.url)}`];
  // Without --head, curl waits for a body that a HEAD answer never sends.
  if (r.method === "HEAD") options.push("--head");
  if (r.followRedirects) options.push("--location");
  if (r.seconds) options.push(`--max-time ${r.seconds}`);
  for (const h of r.headers) options.push(`--header ${shellQuote(`${h.name}: ${h.value}`)}`);
  if (r.hasBody) options.push(`--data-raw ${shellQuote(r.body)}`);
  return continued(`curl --request ${r.method}`, options, r.indent);
}

export function httpie(r: SnippetRequest): string {
  const words = ["http"];
  if (r.followRedirects) words.push("--follow");
  if (r.seconds) words.push(`--timeout=${r.seconds}`);
  words.push(r.method, shellQuote(r.url));
  // "Name:" alone would tell HTTPie to leave the header out; "Name;" sends it empty.
  const headers = r.headers.map((h) => shellQuote(h.value === "" ? `${h.name};` : `${h.name}:${h.value}`));
  const command = continued(words.join(" "), headers, r.indent);
  return r.hasBody ? `printf %s ${shellQuote(r.body)} | ${command}` : command;
}

export function powershell(r: SnippetRequest): string {
  const lines = ["$headers = @{"];
  for (const h of r.headers) {
    if (h.name.toLowerCase() !== "content-type") lines.push(`${r.indent}${powershellQuote(h.name)} = ${powershellQuote(h.value)}`);
  }
  lines.push("}");
  if (r.hasBody) lines.push(`$body = ${powershellQuote(r.body)}`);
  const call = [`$response = Invoke-RestMethod -Uri ${powershellQuote(r.url)} -Method ${r.method} -Headers $headers`];
  if (r.contentType) call.push(`-ContentType ${powershellQuote(r.contentType)}`);
  if (r.hasBody) call.push("-Body $body");
  if (!r.followRedirects) call.push("-MaximumRedirection 0");
  if (r.timeoutMs > 0) call.push(`-TimeoutSec ${Math.ceil(r.timeoutMs / 1000)}`);
  lines.push(call.join(" "), "$response | ConvertTo-Json -Depth 10");
  return lines.join("\n");
}
