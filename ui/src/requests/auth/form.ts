// Percent-encoding as the signing and token forms need it: RFC 3986 strict (only unreserved
// characters kept, so "!'()*" are encoded too), form encoding with "+" for blanks, and reading
// a form-encoded body back.

export function strictEncode(text: string): string {
  return encodeURIComponent(text).replace(/[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
}

export function formEncode(text: string): string {
  return strictEncode(text).replace(/%20/g, "+");
}

export function formBody(fields: ReadonlyArray<readonly [string, string]>): string {
  return fields.map(([name, value]) => `${formEncode(name)}=${formEncode(value)}`).join("&");
}

/** A form-encoded body's fields; the first of a repeated name counts, bad escapes stay as written. */
export function formFields(body: string): Map<string, string> {
  const fields = new Map<string, string>();
  for (const part of body.trim().split("&")) {
    if (part === "") continue;
    const equals = part.indexOf("=");
    const [name, value] = [equals < 0 ? part : part.slice(0, equals), equals < 0 ? "" : part.slice(equals + 1)].map(formDecode);
    if (!fields.has(name)) fields.set(name, value);
  }
  return fields;
}

/** A form or query part decoded ("+" as a blank); a bad escape leaves it as written. */
export function formDecode(text: string): string {
  const plain = text.replace(/\+/g, " ");
  try {
    return decodeURIComponent(plain);
  } catch {
    return plain;
  }
}

/** `url` with `query` (already encoded) after its own query, before any fragment. */
export function appendQuery(url: string, query: string): string {
  if (query === "") return url;
  const hash = url.indexOf("#");
  const [base, fragment] = hash < 0 ? [url, ""] : [url.slice(0, hash), url.slice(hash)];
  const joiner = !base.includes("?") ? "?" : base.endsWith("?") || base.endsWith("&") ? "" : "&";
  return `${base}${joiner}${query}${fragment}`;
}
