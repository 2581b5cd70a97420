// What a snippet is made from: the open request prepared and finalised as Send would, without the
// script phase; with Resolve off every reference stays as written and no dynamic value is drawn.
import type { RequestDraft, RequestSettings, ScopeLink } from "../../requests/model";
import { effectiveSettings, finaliseRequest, prepareRequest } from "../../run/prepare";
import { DYNAMIC_VARIABLES, type RandomSource, type VariableMap } from "../../run/templates";
import type { SnippetSource } from "./snippetRequest";
import { codeTexts } from "./strings";

export type SourceResult = { ok: true; source: SnippetSource } | { ok: false; message: string };

export interface SourceInput {
  draft: Pick<RequestDraft, "protocol" | "method" | "url" | "body">;
  settings: RequestSettings;
  chain: readonly ScopeLink[];
  variables: VariableMap;
  resolve: boolean;
  random?: RandomSource;
}

/** Each dynamic name mapped to its own reference: resolving keeps it, and nothing else is defined. */
function keptReferences(): VariableMap {
  const map = Object.create(null) as Record<string, string>;
  for (const { name } of DYNAMIC_VARIABLES) map[name] = `{{${name}}}`;
  return map;
}

const decoder = new TextDecoder();

export async function snippetSource({ draft, settings, chain, variables, resolve, random }: SourceInput): Promise<SourceResult> {
  if (draft.protocol !== "HTTP") return { ok: false, message: codeTexts.httpOnly };
  if (draft.url.trim() === "") return { ok: false, message: codeTexts.enterUrl };
  const request = { method: draft.method, url: draft.url, body: draft.body, protocol: draft.protocol };
  const values = resolve ? variables : keptReferences();
  try {
    const effective = effectiveSettings(settings, chain);
    const prepared = prepareRequest({ request, effective, variables: values, random });
    const finalised = await finaliseRequest({ request, effective, prepared, scripted: prepared, variables: values, random });
    const binary = prepared.bodyMode === "binary" && finalised.bodyBytes.length > 0;
    return {
      ok: true,
      source: {
        method: finalised.method,
        url: finalised.url,
        headers: finalised.headers,
        body: binary ? codeTexts.binaryBody : decoder.decode(finalised.bodyBytes),
      },
    };
  } catch (error) {
    // Signing that cannot be done (AWS without its keys) says which field is missing.
    return { ok: false, message: error instanceof Error ? error.message : String(error) };
  }
}
