// The Ruby snippet: Net::HTTP with the named request classes, a generic request for other methods,
// and open and read time-outs in seconds.
import { singleQuote } from "../quoting";
import type { SnippetRequest } from "../snippetRequest";

const classes: Record<string, string> = { GET: "Get", POST: "Post", PUT: "Put", PATCH: "Patch", DELETE: "Delete", HEAD: "Head", OPTIONS: "Options" };

export function ruby(r: SnippetRequest): string {
  const u = r.indent;
  const named = classes[r.method];
  const lines = ['require "net/http"', 'require "uri"', "", `uri = URI(${singleQuote(r.url)})`];
  lines.push(
    named
      ? `request = Net::HTTP::${named}.new(uri)`
      : `request = Net::HTTPGenericRequest.new(${singleQuote(r.method)}, ${r.hasBody}, ${r.method !== "HEAD"}, uri)`,
  );
  for (const h of r.headers) lines.push(`request[${singleQuote(h.name)}] = ${singleQuote(h.value)}`);
  if (r.hasBody) lines.push(`request.body = ${singleQuote(r.body)}`);
  const start = ["uri.hostname", "uri.port"];
  if (/^https:/i.test(r.url)) start.push("use_ssl: true");
  if (r.seconds) start.push(`open_timeout: ${r.seconds}`, `read_timeout: ${r.seconds}`);
  lines.push("", `response = Net::HTTP.start(${start.join(", ")}) do |http|`, `${u}http.request(request)`, "end", "", "puts response.code", "puts response.body");
  return lines.join("\n");
}
