// The C# snippet: top-level statements on HttpClient; content headers go on the StringContent,
// every other header through TryAddWithoutValidation so values are sent as written.
import { csharpVerbatim, jsonQuote } from "../quoting";
import type { SnippetRequest } from "../snippetRequest";

const contentHeaders = new Set(["content-type", "content-length"]);

export function csharp(r: SnippetRequest): string {
  const lines = ["using System;", "using System.Net.Http;", ...(r.hasBody ? ["using System.Text;"] : []), ""];
  if (!r.followRedirects) {
    lines.push("var handler = new HttpClientHandler { AllowAutoRedirect = false };", "var client = new HttpClient(handler);");
  } else {
    lines.push("var client = new HttpClient();");
  }
  if (r.timeoutMs > 0) lines.push(`client.Timeout = TimeSpan.FromMilliseconds(${r.timeoutMs});`);
  lines.push("", `var request = new HttpRequestMessage(new HttpMethod(${jsonQuote(r.method)}), ${jsonQuote(r.url)});`);
  for (const h of r.headers) {
    if (!contentHeaders.has(h.name.toLowerCase())) lines.push(`request.Headers.TryAddWithoutValidation(${jsonQuote(h.name)}, ${jsonQuote(h.value)});`);
  }
  if (r.hasBody) {
    const type = r.contentType ? `, Encoding.UTF8, ${jsonQuote(r.contentType)}` : ", Encoding.UTF8";
    lines.push(`request.Content = new StringContent(${csharpVerbatim(r.body)}${type});`);
  }
  lines.push(
    "",
    "var response = await client.SendAsync(request);",
    "Console.WriteLine((int)response.StatusCode);",
    "Console.WriteLine(await response.Content.ReadAsStringAsync());",
  );
  return lines.join("\n");
}
