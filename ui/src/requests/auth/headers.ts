// The two Authorization header forms the request roads and the run engine send.
import { bytesToBase64 } from "../roads/base64";

const encoder = new TextEncoder();

/** "Basic " and the standard Base64 of the UTF-8 bytes of user, ":" and password, untrimmed. */
export function basicAuthorization(user: string, password: string): string {
  return `Basic ${bytesToBase64(encoder.encode(`${user}:${password}`))}`;
}

export function bearerAuthorization(token: string): string {
  return `Bearer ${token.trim()}`;
}
