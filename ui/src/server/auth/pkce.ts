// PKCE and its encodings, pure: unpadded URL-safe Base64, hex, the verifier from 32 random bytes
// and its S256 challenge. The product's sign-in and the requests' OAuth 2 grants share them.

/** Fills the given array with random bytes and returns it, as crypto.getRandomValues does. */
export type Random = (bytes: Uint8Array) => Uint8Array;
export const systemRandom: Random = (bytes) => crypto.getRandomValues(bytes);

export function hexOf(bytes: Uint8Array): string {
  return [...bytes].map((b) => b.toString(16).padStart(2, "0")).join("");
}

export function base64url(bytes: Uint8Array): string {
  let binary = "";
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

export function makeVerifier(random: Random = systemRandom): string {
  return base64url(random(new Uint8Array(32)));
}

/** S256: the SHA-256 of the verifier's own text, unpadded base64url. */
export async function codeChallenge(verifier: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier));
  return base64url(new Uint8Array(digest));
}
