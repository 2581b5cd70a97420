// Reading stored settings into a known shape: the scalar fields of a defaults object taken from a
// stored object where the types agree, and the user name and password that several protocols share.
import { boolOr, isObject, numberOr, objectOr, textOr, type JsonObject } from "../json-values";

/**
 * The scalar fields of `defaults` (text, number, bool; nested objects alike) taken from `stored`
 * where the stored value has the default's JSON type. Lists and optional parts are left to the
 * caller; keys that `defaults` lacks are dropped.
 */
export function readShape<T extends object>(defaults: T, stored: unknown): T {
  const source = objectOr(stored);
  const out: JsonObject = {};
  for (const [key, fallback] of Object.entries(defaults)) {
    const value = source[key];
    if (typeof fallback === "string") out[key] = textOr(value, fallback);
    else if (typeof fallback === "number") out[key] = numberOr(value, fallback);
    else if (typeof fallback === "boolean") out[key] = boolOr(value, fallback);
    else if (isObject(fallback)) out[key] = readShape(fallback, value);
    else out[key] = fallback;
  }
  return out as T;
}

export interface Credentials {
  username: string;
  password: string;
}

export const credentialDefaults = (): Credentials => ({ username: "{{username}}", password: "{{password}}" });

/** The scripts that the publish-and-subscribe protocols (MQTT, NATS, RabbitMQ) share. */
export interface PublishScripts {
  beforePublish: string;
  afterMessage: string;
}
