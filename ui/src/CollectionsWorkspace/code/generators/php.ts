// The PHP snippet: the curl extension with one curl_setopt_array, single-quoted texts.
import { singleQuote } from "../quoting";
import type { SnippetRequest } from "../snippetRequest";

export function php(r: SnippetRequest): string {
  const u = r.indent;
  const options = [
    `CURLOPT_URL => ${singleQuote(r.url)},`,
    "CURLOPT_RETURNTRANSFER => true,",
    `CURLOPT_CUSTOMREQUEST => ${singleQuote(r.method)},`,
    // Without it a HEAD waits for a body that never comes.
    ...(r.method === "HEAD" ? ["CURLOPT_NOBODY => true,"] : []),
    `CURLOPT_FOLLOWLOCATION => ${r.followRedirects},`,
    ...(r.timeoutMs > 0 ? [`CURLOPT_TIMEOUT_MS => ${r.timeoutMs},`] : []),
    ...(r.hasBody ? [`CURLOPT_POSTFIELDS => ${singleQuote(r.body)},`] : []),
  ];
  if (r.headers.length > 0) {
    options.push("CURLOPT_HTTPHEADER => [", ...r.headers.map((h) => `${u}${singleQuote(`${h.name}: ${h.value}`)},`), "],");
  }
  return [
    "<?php",
    "",
    "$curl = curl_init();",
    "",
    "curl_setopt_array($curl, [",
    ...options.map((line) => u + line),
    "]);",
    "",
    "$response = curl_exec($curl);",
    "$status = curl_getinfo($curl, CURLINFO_RESPONSE_CODE);",
    "curl_close($curl);",
    "",
    'echo $status . "\\n";',
    "echo $response;",
  ].join("\n");
}
