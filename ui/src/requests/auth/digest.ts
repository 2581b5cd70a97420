// The Digest exchange (RFC 7616): a first attempt without Authorization, and on a 401 with a
// usable Digest challenge one second attempt that answers it; the two durations are added.
import type { Header, SendInput, Sender } from "../roads/types";
import { challengeExchange, responseChallenges, type Challenge } from "./challenge";
import { hex, md5Hex, sha256Hex, type Data } from "./hash";

export interface Credentials {
  username: string;
  password: string;
}

export interface DigestOptions {
  /** The client nonce; 16 random bytes in hex when not given. */
  cnonce?: () => string;
}

const algorithms = ["MD5", "MD5-SESS", "SHA-256", "SHA-256-SESS"] as const;
type Algorithm = (typeof algorithms)[number];

interface Usable {
  challenge: Challenge;
  algorithm: Algorithm;
  qop: "auth" | "auth-int" | "";
}

/** The first challenge of scheme "digest" with a nonce, a known algorithm and a qop we speak. */
export function usableDigestChallenge(headers: readonly Header[]): Usable | undefined {
  for (const challenge of responseChallenges(headers)) {
    if (challenge.scheme !== "digest" || !challenge.params.has("nonce")) continue;
    const algorithm = (challenge.params.get("algorithm") ?? "MD5").toUpperCase();
    if (!(algorithms as readonly string[]).includes(algorithm)) continue;
    const offered = (challenge.params.get("qop") ?? "")
      .split(",")
      .map((q) => q.trim().toLowerCase())
      .filter((q) => q !== "");
    let qop: Usable["qop"];
    if (offered.length === 0) qop = "";
    else if (offered.includes("auth")) qop = "auth";
    else if (offered.includes("auth-int")) qop = "auth-int";
    else continue;
    return { challenge, algorithm: algorithm as Algorithm, qop };
  }
  return undefined;
}

const quoted = (text: string) => `"${text.replace(/[\\"]/g, (c) => `\\${c}`)}"`;

function randomHex(bytes: number): string {
  return hex(crypto.getRandomValues(new Uint8Array(bytes)));
}

/** The request target of a URL as Digest names it: its path (or "/") and query. */
function digestUri(url: string): string {
  const parsed = new URL(url);
  return `${parsed.pathname || "/"}${parsed.search}`;
}

/** The Authorization header value answering `usable` for this request. */
export async function digestAuthorization(
  usable: Usable,
  request: Pick<SendInput, "method" | "url" | "body">,
  credentials: Credentials,
  cnonce: string,
): Promise<string> {
  const { challenge, algorithm, qop } = usable;
  const H = algorithm.startsWith("SHA-256") ? sha256Hex : async (data: Data) => md5Hex(data);
  const realm = challenge.params.get("realm") ?? "";
  const nonce = challenge.params.get("nonce") ?? "";
  const nc = "00000001";
  const method = request.method.toUpperCase();
  const uri = digestUri(request.url);

  let ha1 = await H(`${credentials.username}:${realm}:${credentials.password}`);
  if (algorithm.endsWith("-SESS")) ha1 = await H(`${ha1}:${nonce}:${cnonce}`);
  const ha2 = await H(qop === "auth-int" ? `${method}:${uri}:${await H(request.body)}` : `${method}:${uri}`);
  const response = await H(qop === "" ? `${ha1}:${nonce}:${ha2}` : `${ha1}:${nonce}:${nc}:${cnonce}:${qop}:${ha2}`);
  const userhash = (challenge.params.get("userhash") ?? "").toLowerCase() === "true";
  const username = userhash ? await H(`${credentials.username}:${realm}`) : credentials.username;

  const parts = [
    `username=${quoted(username)}`,
    `realm=${quoted(realm)}`,
    `nonce=${quoted(nonce)}`,
    `uri=${quoted(uri)}`,
    `algorithm=${algorithm.replace("-SESS", "-sess")}`,
    `response=${quoted(response)}`,
  ];
  const opaque = challenge.params.get("opaque");
  if (opaque !== undefined) parts.push(`opaque=${quoted(opaque)}`);
  if (qop !== "") parts.push(`qop=${qop}`, `nc=${nc}`, `cnonce=${quoted(cnonce)}`);
  if (userhash) parts.push("userhash=true");
  return `Digest ${parts.join(", ")}`;
}

export function digestExchange(sender: Sender, credentials: Credentials, options: DigestOptions = {}): Sender {
  return challengeExchange(sender, async (answer, first) => {
    const usable = usableDigestChallenge(answer.headers);
    if (!usable) return undefined;
    return digestAuthorization(usable, first, credentials, options.cnonce?.() ?? randomHex(16));
  });
}
