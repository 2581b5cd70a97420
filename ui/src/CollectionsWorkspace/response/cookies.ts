// The Cookies tab's reading of a response's Set-Cookie headers: name, value and attributes of each
// line; a line without a name is skipped.

export interface ShownCookie {
  name: string;
  value: string;
  attributes: Array<{ name: string; value: string }>;
  /** No Expires or Max-Age: the cookie ends with the session. */
  session: boolean;
}

export function parseSetCookieLine(line: string): ShownCookie | null {
  const [pair = "", ...rest] = line.split(";");
  const eq = pair.indexOf("=");
  if (eq <= 0) return null;
  const name = pair.slice(0, eq).trim();
  if (name === "") return null;
  const attributes = rest
    .map((part) => part.trim())
    .filter((part) => part !== "")
    .map((part) => {
      const at = part.indexOf("=");
      return at < 0 ? { name: part, value: "" } : { name: part.slice(0, at).trim(), value: part.slice(at + 1).trim() };
    });
  const expires = attributes.some((a) => ["expires", "max-age"].includes(a.name.toLowerCase()));
  return { name, value: pair.slice(eq + 1).trim(), attributes, session: !expires };
}

export function responseCookies(headers: ReadonlyArray<{ name: string; value: string }>): ShownCookie[] {
  return headers.filter((h) => h.name.trim().toLowerCase() === "set-cookie").flatMap((h) => parseSetCookieLine(h.value) ?? []);
}
