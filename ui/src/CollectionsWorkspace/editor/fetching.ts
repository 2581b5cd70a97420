// What the editor's schema tools fetch (introspection, schema files, WSDL documents): one request
// through the road chooser whose answer must be 2xx, read as text. Nothing else calls a target.
import { route, type Header, type SendInput, type Sender } from "../../requests/roads";

export const defaultSender: Sender = (input) => route(input);

const encoder = new TextEncoder();
const decoder = new TextDecoder();

export function textBody(text: string): Uint8Array {
  return encoder.encode(text);
}

export function hasHeader(headers: readonly Header[], name: string): boolean {
  const lower = name.toLowerCase();
  return headers.some((header) => header.name.trim().toLowerCase() === lower);
}

/** The text of a 2xx answer; any other status fails with "{status}: {the first `limit` characters}". */
export async function fetchText(input: SendInput, send: Sender, limit: number): Promise<string> {
  const result = await send(input);
  const text = decoder.decode(result.body);
  if (result.statusCode < 200 || result.statusCode > 299) {
    const status = result.status.trim() !== "" ? result.status : String(result.statusCode);
    throw new Error(`${status}: ${text.slice(0, limit)}`);
  }
  return text;
}

/** A GET of `url` with the Accept header given, redirects followed. */
export function getInput(url: string, accept: string, timeoutMs = 30_000): SendInput {
  return { method: "GET", url, headers: [{ name: "Accept", value: accept }], body: new Uint8Array(), timeoutMs, disableRedirects: false, skipTlsVerification: false };
}
