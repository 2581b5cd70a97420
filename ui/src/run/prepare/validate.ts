// The checks a finalised request passes before it is sent: a URL, no unresolved variables when the
// request asks for that, a URL that parses with an http or https scheme.
import { validationText } from "./strings";

export interface ValidationFailure {
  code: "EMPTY_URL" | "UNRESOLVED_VARIABLES" | "UNSUPPORTED_SCHEME" | "INVALID_URL";
  title: string;
  detail: string;
}

export interface Validatable {
  url: string;
  missingVariables: readonly string[];
}

export function validatePrepared(request: Validatable, resolveVariablesBeforeSend: boolean): ValidationFailure | null {
  if (request.url.trim() === "") return { code: "EMPTY_URL", ...validationText.emptyUrl };
  if (resolveVariablesBeforeSend && request.missingVariables.length > 0) {
    return { code: "UNRESOLVED_VARIABLES", title: validationText.unresolved.title, detail: validationText.unresolved.detail(request.missingVariables) };
  }
  let parsed: URL;
  try {
    parsed = new URL(request.url.trim());
  } catch (error) {
    return { code: "INVALID_URL", title: validationText.invalidUrl.title, detail: error instanceof Error ? error.message : String(error) };
  }
  const scheme = parsed.protocol.replace(/:$/, "");
  if (scheme !== "http" && scheme !== "https") {
    return { code: "UNSUPPORTED_SCHEME", title: validationText.unsupportedScheme.title, detail: validationText.unsupportedScheme.detail(scheme) };
  }
  return null;
}
