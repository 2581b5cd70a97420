// GraphQL: the body of a request, the operation names of a document and the advice shown under the
// operation-name field.
import { isObject } from "./json-values";

/** Two-space JSON of query, operation name and variables; a variables parse error is thrown. */
export function graphqlBody(query: string, variablesText = "", operationName = ""): string {
  const body: Record<string, unknown> = { query };
  if (operationName.trim() !== "") body.operationName = operationName.trim();
  if (variablesText.trim() !== "") body.variables = JSON.parse(variablesText) as unknown;
  return JSON.stringify(body, null, 2);
}

export function operationNames(query: string): string[] {
  return [...query.matchAll(/\b(?:query|mutation|subscription)\s+([_A-Za-z][_0-9A-Za-z]*)/g)].map((m) => m[1]);
}

export type AdviceTone = "ok" | "warning" | "error" | "muted";

export interface OperationNameAdvice {
  options: string[];
  required: boolean;
  tone: AdviceTone;
  message: string;
}

export function operationNameCheck(query: string, operationName = ""): OperationNameAdvice {
  const options = operationNames(query);
  const name = operationName.trim();
  const required = options.length >= 2;
  const advice = (tone: AdviceTone, message: string) => ({ options, required, tone, message });
  if (name !== "" && !options.includes(name)) {
    return advice(
      "error",
      options.length === 0
        ? `Operation name "${name}" was set, but the query does not define a named operation. Leave Operation name empty or name the query.`
        : `Operation name "${name}" was set, but the query defines: ${options.join(", ")}.`,
    );
  }
  if (required) {
    return name !== ""
      ? advice("ok", `Running ${name}.`)
      : advice("warning", `Select one operation to run: ${options.join(", ")}.`);
  }
  if (options.length === 1) {
    return advice("muted", `Operation name is optional. Leave it empty to run ${options[0]}.`);
  }
  return advice("muted", "Operation name is only needed for named GraphQL documents with multiple operations.");
}

export function hasGraphqlErrors(responseText: string): boolean {
  try {
    const parsed: unknown = JSON.parse(responseText);
    return isObject(parsed) && Array.isArray(parsed.errors) && parsed.errors.length > 0;
  } catch {
    return false;
  }
}
