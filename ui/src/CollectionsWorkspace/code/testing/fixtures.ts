// Snippet requests the golden and execution tests share: a GET with two headers and a POST whose
// JSON body holds a single quote, "$" and a backslash.
import { defaultOptions, type LanguageId, type SnippetOptions } from "../languages";
import { snippetRequest, type SnippetRequest, type SnippetSource } from "../snippetRequest";

export const getSource = (base = "http://127.0.0.1:8080"): SnippetSource => ({
  method: "GET",
  url: `${base}/items?id=1`,
  headers: [
    { name: "Accept", value: "application/json" },
    { name: "X-Trace", value: "a b" },
  ],
  body: "",
});

/** The body text is {"a":"it's","b":"$x","c":"\\"}: a quote, a dollar and an escaped backslash. */
export const postBody = String.raw`{"a":"it's","b":"$x","c":"\\"}`;

export const postSource = (base = "http://127.0.0.1:8080"): SnippetSource => ({
  method: "POST",
  url: `${base}/echo`,
  headers: [
    { name: "Content-Type", value: "application/json" },
    { name: "User-Agent", value: "Quelvar" },
  ],
  body: postBody,
});

export function requestFor(language: LanguageId, source: SnippetSource, change: Partial<SnippetOptions> = {}): SnippetRequest {
  return snippetRequest(source, { ...defaultOptions(language), ...change });
}
