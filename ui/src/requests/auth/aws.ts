// AWS Signature Version 4 over a prepared request: the canonical request from method, path, query,
// the signed headers and the body's hash, the chained signing key, and the headers that carry it.
import type { Header } from "../roads/types";
import { strictEncode } from "./form";
import { hex, hmacSha256, sha256Hex } from "./hash";

export interface AwsCredentials {
  accessKeyId: string;
  secretAccessKey: string;
  /** Optional temporary credentials; blank for none. */
  sessionToken: string;
  region: string;
  service: string;
}

export interface SignableRequest {
  method: string;
  url: string;
  headers: readonly Header[];
  body: Uint8Array;
}


export function canonicalPath(pathname: string, service: string): string {
  if (pathname === "") return "/";
  // S3 signs the path as sent once; the other services sign the path's text, so "%" becomes "%25".
  const s3 = service === "s3";
  return pathname
    .split("/")
    .map((segment) => strictEncode(s3 ? decodeURIComponent(segment) : segment))
    .join("/");
}

export function canonicalQuery(search: string): string {
  const pairs = search
    .replace(/^\?/, "")
    .split("&")
    .filter((part) => part !== "")
    .map((part) => {
      const equals = part.indexOf("=");
      const [name, value] = equals < 0 ? [part, ""] : [part.slice(0, equals), part.slice(equals + 1)];
      const decode = (text: string) => decodeURIComponent(text.replace(/\+/g, " "));
      return [strictEncode(decode(name)), strictEncode(decode(value))] as const;
    });
  pairs.sort(([an, av], [bn, bv]) => (an < bn ? -1 : an > bn ? 1 : av < bv ? -1 : av > bv ? 1 : 0));
  return pairs.map(([name, value]) => `${name}=${value}`).join("&");
}

/** "YYYYMMDDTHHMMSSZ" in UTC. */
export function amzTimestamp(now: number): string {
  return new Date(now).toISOString().replace(/[-:]/g, "").replace(/\.\d{3}/, "");
}

const canonicalValue = (value: string) => value.trim().replace(/\s+/g, " ");

/**
 * The request's headers signed: same-name headers removed, then X-Amz-Date, the session token,
 * S3's content hash and Authorization appended in that order. Throws when the URL cannot be read
 * or a part cannot be encoded.
 */
export async function signAwsV4(input: SignableRequest, credentials: AwsCredentials, now: number): Promise<Header[]> {
  const url = new URL(input.url);
  const timestamp = amzTimestamp(now);
  const date = timestamp.slice(0, 8);
  const { accessKeyId, secretAccessKey, region, service } = credentials;
  const payloadHash = await sha256Hex(input.body);

  const signing: Header[] = [{ name: "X-Amz-Date", value: timestamp }];
  const token = credentials.sessionToken.trim();
  if (token !== "") signing.push({ name: "X-Amz-Security-Token", value: token });
  if (service === "s3" && !input.headers.some((h) => h.name.trim().toLowerCase() === "x-amz-content-sha256")) {
    signing.push({ name: "X-Amz-Content-Sha256", value: payloadHash });
  }

  const canonical = new Map<string, string>();
  for (const header of input.headers) {
    const name = header.name.trim().toLowerCase();
    if (name !== "content-type" && !name.startsWith("x-amz-")) continue;
    if (name === "x-amz-date" || name === "x-amz-security-token") continue;
    const value = canonicalValue(header.value);
    canonical.set(name, canonical.has(name) ? `${canonical.get(name)},${value}` : value);
  }
  for (const header of signing) canonical.set(header.name.toLowerCase(), header.value);
  canonical.set("host", url.host.toLowerCase());
  const names = [...canonical.keys()].sort();
  const signedHeaders = names.join(";");

  const canonicalRequest = [
    input.method.toUpperCase(),
    canonicalPath(url.pathname, service),
    canonicalQuery(url.search),
    names.map((name) => `${name}:${canonical.get(name)}\n`).join(""),
    signedHeaders,
    payloadHash,
  ].join("\n");
  const scope = `${date}/${region}/${service}/aws4_request`;
  const stringToSign = ["AWS4-HMAC-SHA256", timestamp, scope, await sha256Hex(canonicalRequest)].join("\n");

  let key = await hmacSha256(`AWS4${secretAccessKey}`, date);
  for (const part of [region, service, "aws4_request"]) key = await hmacSha256(key, part);
  const signature = hex(await hmacSha256(key, stringToSign));

  signing.push({
    name: "Authorization",
    value: `AWS4-HMAC-SHA256 Credential=${accessKeyId}/${scope}, SignedHeaders=${signedHeaders}, Signature=${signature}`,
  });
  const replaced = new Set(signing.map((header) => header.name.toLowerCase()));
  return [...input.headers.filter((header) => !replaced.has(header.name.trim().toLowerCase())), ...signing];
}
