// The JavaScript snippets: the platform's fetch and axios, as modules with top-level await.
import { jsonQuote } from "../quoting";
import type { SnippetRequest } from "../snippetRequest";
import { headerObject } from "./common";

const header = (h: { name: string; value: string }) => `${jsonQuote(h.name)}: ${jsonQuote(h.value)}`;

function call(open: string, entries: readonly string[], indent: string): string[] {
  return [open, entries.map((e) => indent + e).join(",\n"), "});"];
}

export function fetchSnippet(r: SnippetRequest): string {
  const entries = [`method: ${jsonQuote(r.method)}`, `headers: ${headerObject(r.headers, r.indent, 2, header)}`];
  if (r.hasBody) entries.push(`body: ${jsonQuote(r.body)}`);
  if (!r.followRedirects) entries.push('redirect: "manual"');
  if (r.timeoutMs > 0) entries.push(`signal: AbortSignal.timeout(${r.timeoutMs})`);
  return [...call(`const response = await fetch(${jsonQuote(r.url)}, {`, entries, r.indent), "", "console.log(response.status, await response.text());"].join("\n");
}

export function axiosSnippet(r: SnippetRequest): string {
  const entries = [`method: ${jsonQuote(r.method.toLowerCase())}`, `url: ${jsonQuote(r.url)}`, `headers: ${headerObject(r.headers, r.indent, 2, header)}`];
  if (r.hasBody) entries.push(`data: ${jsonQuote(r.body)}`);
  if (!r.followRedirects) entries.push("maxRedirects: 0");
  if (r.timeoutMs > 0) entries.push(`timeout: ${r.timeoutMs}`);
  return ["import axios from 'axios';", "", ...call("const response = await axios.request({", entries, r.indent), "", "console.log(response.status, response.data);"].join("\n");
}
