// What the files carry where a credential goes: a literal secret is replaced by a variable
// reference named after the file, and every replacement is reported.
import { requestCredentialFields, scopeCredentialFields, credentialPathKeys } from "../../requests/model/credentials";
import { hasVariableReference } from "../../requests/model/variables";
import type { FormatWarning, SecretEntity, Settings } from "./records";
import { isMapping } from "./yamlText";

export function isLiteralSecret(value: unknown): value is string {
  return typeof value === "string" && value.trim() !== "" && !hasVariableReference(value);
}

/** The variable that stands for `field` (its last key) in the file named by `scope`. */
export function maskVariableName(scope: string, fieldKey: string): string {
  const base = scope.replace(/[^A-Za-z0-9]+/g, "_").replace(/^_+|_+$/g, "");
  return `${base === "" ? "secret" : base}_${fieldKey}`;
}

/** A copy of a JSON-like value whose own keys are defined, never assigned ("__proto__" stays a key). */
export function copyValue<T>(value: T): T {
  if (Array.isArray(value)) return value.map(copyValue) as T;
  if (!isMapping(value)) return value;
  const copy: Settings = {};
  for (const key of Object.keys(value)) {
    Object.defineProperty(copy, key, { value: copyValue(value[key]), enumerable: true, writable: true, configurable: true });
  }
  return copy as T;
}

export interface MaskSubject {
  entity: SecretEntity;
  id: string;
  name: string;
  /** The word the variable names start with: "collection", a directory's last segment, a file slug. */
  scope: string;
}

/** A copy of `settings` with the literal secrets replaced; the input is left as it is. */
export function maskSecrets(settings: Settings, subject: MaskSubject, warnings: FormatWarning[]): Settings {
  const masked = copyValue(settings);
  const fields = subject.entity === "request" ? requestCredentialFields : scopeCredentialFields;
  for (const field of fields) {
    const keys = credentialPathKeys(field);
    const last = keys[keys.length - 1];
    let holder: unknown = masked;
    for (const key of keys.slice(0, -1)) holder = isMapping(holder) && Object.hasOwn(holder, key) ? holder[key] : undefined;
    if (!isMapping(holder) || !Object.hasOwn(holder, last) || !isLiteralSecret(holder[last])) continue;
    const variable = maskVariableName(subject.scope, last);
    holder[last] = `{{${variable}}}`;
    warnings.push({ kind: "secret-redacted", entity: subject.entity, id: subject.id, name: subject.name, field, variable });
  }
  return masked;
}
