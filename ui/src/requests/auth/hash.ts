// Digests for signing and challenge answers, in lowercase hex: SHA-256 and HMAC-SHA-256 from Web
// Crypto, MD5 (which Web Crypto lacks) from crypto-js.
import CryptoJS from "crypto-js/core";
import md5 from "crypto-js/md5";
import { hexOf } from "../../server/auth/pkce";

const encoder = new TextEncoder();

export type Data = string | Uint8Array;

function bytesOf(data: Data): Uint8Array<ArrayBuffer> {
  return typeof data === "string" ? encoder.encode(data) : new Uint8Array(data);
}

export { hexOf as hex } from "../../server/auth/pkce";

export async function sha256(data: Data): Promise<Uint8Array> {
  return new Uint8Array(await crypto.subtle.digest("SHA-256", bytesOf(data)));
}

export async function sha256Hex(data: Data): Promise<string> {
  return hexOf(await sha256(data));
}

export async function hmacSha256(key: Data, data: Data): Promise<Uint8Array> {
  const imported = await crypto.subtle.importKey("raw", bytesOf(key), { name: "HMAC", hash: "SHA-256" }, false, ["sign"]);
  return new Uint8Array(await crypto.subtle.sign("HMAC", imported, bytesOf(data)));
}

export function md5Hex(data: Data): string {
  const bytes = bytesOf(data);
  const words: number[] = [];
  for (let i = 0; i < bytes.length; i += 1) words[i >>> 2] = (words[i >>> 2] ?? 0) | (bytes[i] << (24 - (i % 4) * 8));
  return md5(CryptoJS.lib.WordArray.create(words, bytes.length)).toString();
}
