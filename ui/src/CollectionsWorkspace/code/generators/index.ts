// One generator per language: (snippet request) → text, lines joined with "\n", pure and
// deterministic. The options live in the snippet request (indentation, time-out, redirects).
import type { LanguageId } from "../languages";
import type { SnippetRequest } from "../snippetRequest";
import { csharp } from "./csharp";
import { go } from "./go";
import { axiosSnippet, fetchSnippet } from "./javascript";
import { java, kotlin } from "./jvm";
import { php } from "./php";
import { python } from "./python";
import { ruby } from "./ruby";
import { curl, httpie, powershell } from "./shell";

export const generators: Readonly<Record<LanguageId, (request: SnippetRequest) => string>> = {
  curl,
  httpie,
  powershell,
  fetch: fetchSnippet,
  axios: axiosSnippet,
  python,
  go,
  java,
  kotlin,
  csharp,
  php,
  ruby,
};

/** The snippet text. Texts of the request stay inside their literals as they are, so nothing here trims. */
export function generateSnippet(language: LanguageId, request: SnippetRequest): string {
  return generators[language](request);
}
