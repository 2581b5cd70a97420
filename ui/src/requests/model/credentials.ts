// Settings paths whose values are secrets. Exporters and the collection file format mask or drop the
// values found there; they take these lists from here and keep no copies of their own.
import { hasVariableReference } from "./variables";

// The authorization fields that hold secrets, relative to an `auth` object.
const authSecretFields = [
  "apiKeyValue",
  "awsSecretAccessKey",
  "awsSessionToken",
  "basicPassword",
  "bearerToken",
  "oauth2.clientSecret",
  "oauth2.password",
  "oauth2.refreshToken",
] as const;

/** Credential paths of a request's settings, dot-separated. */
export const requestCredentialFields: readonly string[] = [
  ...authSecretFields.map((field) => `http.auth.${field}`),
  "kafka.password",
  "mqtt.password",
  "nats.authToken",
  "nats.password",
  "rabbitmq.password",
];

/** Credential paths of a collection's or folder's settings, dot-separated. */
export const scopeCredentialFields: readonly string[] = authSecretFields.map((field) => `auth.${field}`);

/** The keys of a dot-separated credential path. */
export function credentialPathKeys(path: string): string[] {
  return path.split(".");
}

/** A blank value, or one that already holds a variable reference, carries no secret. */
export function isNoSecret(value: string): boolean {
  return value.trim() === "" || hasVariableReference(value);
}
