// The JVM snippets: a complete Java program on java.net.http (so `java Main.java` runs it) and a
// Kotlin script on OkHttp.
import { jsonQuote, kotlinQuote } from "../quoting";
import type { SnippetRequest } from "../snippetRequest";

// Headers the Java client sets itself and refuses from the caller.
const javaOwnHeaders = new Set(["content-length", "host", "connection"]);

export function java(r: SnippetRequest): string {
  const u = r.indent;
  const imports = ["java.net.URI", "java.net.http.HttpClient", "java.net.http.HttpRequest", "java.net.http.HttpResponse", ...(r.timeoutMs > 0 ? ["java.time.Duration"] : [])];
  // The client's default is never to follow.
  const client = r.followRedirects
    ? [`${u}${u}HttpClient client = HttpClient.newBuilder()`, `${u}${u}${u}.followRedirects(HttpClient.Redirect.NORMAL)`, `${u}${u}${u}.build();`]
    : [`${u}${u}HttpClient client = HttpClient.newHttpClient();`];
  const request = [`${u}${u}HttpRequest request = HttpRequest.newBuilder()`, `${u}${u}${u}.uri(URI.create(${jsonQuote(r.url)}))`];
  if (r.timeoutMs > 0) request.push(`${u}${u}${u}.timeout(Duration.ofMillis(${r.timeoutMs}))`);
  for (const h of r.headers) {
    if (!javaOwnHeaders.has(h.name.toLowerCase())) request.push(`${u}${u}${u}.header(${jsonQuote(h.name)}, ${jsonQuote(h.value)})`);
  }
  const publisher = r.hasBody ? `HttpRequest.BodyPublishers.ofString(${jsonQuote(r.body)})` : "HttpRequest.BodyPublishers.noBody()";
  request.push(`${u}${u}${u}.method(${jsonQuote(r.method)}, ${publisher})`, `${u}${u}${u}.build();`);
  return [
    ...imports.map((name) => `import ${name};`),
    "",
    "public class Main {",
    `${u}public static void main(String[] args) throws Exception {`,
    ...client,
    ...request,
    `${u}${u}HttpResponse<String> response = client.send(request, HttpResponse.BodyHandlers.ofString());`,
    `${u}${u}System.out.println(response.statusCode());`,
    `${u}${u}System.out.println(response.body());`,
    `${u}}`,
    "}",
  ].join("\n");
}

// OkHttp refuses these methods without a body, so an empty one is sent.
const needsBody = new Set(["POST", "PUT", "PATCH", "PROPPATCH", "REPORT"]);

export function kotlin(r: SnippetRequest): string {
  const u = r.indent;
  const built = !r.followRedirects || r.timeoutMs > 0;
  const withBody = r.hasBody || needsBody.has(r.method);
  const imports = [
    ...(r.hasBody && r.contentType ? ["okhttp3.MediaType.Companion.toMediaType"] : []),
    "okhttp3.OkHttpClient",
    "okhttp3.Request",
    ...(withBody ? ["okhttp3.RequestBody.Companion.toRequestBody"] : []),
    ...(r.timeoutMs > 0 ? ["java.util.concurrent.TimeUnit"] : []),
  ];
  const lines = [...imports.map((name) => `import ${name}`), ""];
  if (built) {
    lines.push("val client = OkHttpClient.Builder()");
    if (!r.followRedirects) lines.push(`${u}.followRedirects(false)`);
    if (r.timeoutMs > 0) lines.push(`${u}.callTimeout(${r.timeoutMs}, TimeUnit.MILLISECONDS)`);
    lines.push(`${u}.build()`);
  } else {
    lines.push("val client = OkHttpClient()");
  }
  if (r.hasBody) {
    const media = r.contentType ? `${kotlinQuote(r.contentType)}.toMediaType()` : "";
    lines.push(`val body = ${kotlinQuote(r.body)}.toRequestBody(${media})`);
  } else if (withBody) {
    lines.push('val body = "".toRequestBody()');
  }
  lines.push("", "val request = Request.Builder()", `${u}.url(${kotlinQuote(r.url)})`, `${u}.method(${kotlinQuote(r.method)}, ${withBody ? "body" : "null"})`);
  for (const h of r.headers) lines.push(`${u}.addHeader(${kotlinQuote(h.name)}, ${kotlinQuote(h.value)})`);
  lines.push(`${u}.build()`, "", "val response = client.newCall(request).execute()", "println(response.code)", "println(response.body?.string())");
  return lines.join("\n");
}
