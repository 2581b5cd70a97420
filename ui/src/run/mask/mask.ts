// The mask over every text a run reports: secret values first (longest first), then credential
// headers, then credential parts of URLs, worked on the text itself so nothing is re-encoded.
import { formDecode } from "../../requests/auth/form";
import type { Header } from "../../requests/roads/types";

export const maskText = "••••••";

const minimumSecretLength = 4;

// Headers that carry credentials; the last four also count as credentials on import.
const maskedHeaders = new Set([
  "authorization",
  "proxy-authorization",
  "cookie",
  "set-cookie",
  "x-api-key",
  "api-key",
  "x-auth-token",
  "x-amz-security-token",
  "apikey",
  "x-access-token",
  "private-token",
  "x-csrf-token",
]);

const credentialParam = /authorization|cookie|token|secret|password|api[-_]?key|session|signature/i;
const exactCredentialParams = new Set(["key", "sig", "auth", "pass", "pwd", "code"]);
const onlyTemplates = /^(\{\{[^{}]*\}\})+$/;

export interface Mask {
  text(text: string): string;
  header(header: Header): Header;
  headers(headers: readonly Header[]): Header[];
  url(url: string): string;
}

export function isCredentialParam(decodedName: string): boolean {
  return credentialParam.test(decodedName) || exactCredentialParams.has(decodedName.toLowerCase());
}

/** The URL rule alone: the user-info password and credential query values, the fragment untouched. */
export function maskUrlParts(url: string): string {
  const hash = url.indexOf("#");
  const [beforeHash, fragment] = hash < 0 ? [url, ""] : [url.slice(0, hash), url.slice(hash)];
  const question = beforeHash.indexOf("?");
  let [head, query] = question < 0 ? [beforeHash, undefined] : [beforeHash.slice(0, question), beforeHash.slice(question + 1)];

  const scheme = /^[a-z][a-z0-9+.-]*:\/\//i.exec(head);
  if (scheme) {
    const rest = head.slice(scheme[0].length);
    const slash = rest.indexOf("/");
    const authority = slash < 0 ? rest : rest.slice(0, slash);
    const at = authority.lastIndexOf("@");
    const colon = at < 0 ? -1 : authority.indexOf(":");
    if (colon >= 0 && colon < at) {
      const password = authority.slice(colon + 1, at);
      if (password !== "" && !onlyTemplates.test(password)) {
        head = scheme[0] + authority.slice(0, colon + 1) + maskText + authority.slice(at) + (slash < 0 ? "" : rest.slice(slash));
      }
    }
  }
  if (query !== undefined) {
    query = query
      .split("&")
      .map((piece) => {
        const equals = piece.indexOf("=");
        if (equals < 0) return piece;
        const [name, value] = [piece.slice(0, equals), piece.slice(equals + 1)];
        const decoded = formDecode(value);
        if (!isCredentialParam(formDecode(name)) || decoded === "" || onlyTemplates.test(decoded)) return piece;
        return `${name}=${maskText}`;
      })
      .join("&");
  }
  return head + (query === undefined ? "" : `?${query}`) + fragment;
}

/** The header rule alone: a credential header's value becomes the mask, its scheme word kept. */
export function maskHeaderValue(name: string, value: string): string {
  if (!maskedHeaders.has(name.trim().toLowerCase())) return value;
  const scheme = /^(Bearer|Basic|Digest) /i.exec(value.trimStart());
  return scheme ? `${scheme[1]} ${maskText}` : maskText;
}

export function createMask(secrets: Iterable<string>): Mask {
  const values = [...new Set(secrets)].filter((s) => s.length >= minimumSecretLength).sort((a, b) => b.length - a.length);
  const text = (input: string) => values.reduce((out, secret) => out.split(secret).join(maskText), input);
  const header = (h: Header): Header => ({ name: h.name, value: maskHeaderValue(h.name, text(h.value)) });
  return {
    text,
    header,
    headers: (list) => list.map(header),
    url: (url) => maskUrlParts(text(url)),
  };
}
