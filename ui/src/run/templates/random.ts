// Random draws for generated values, all from one byte source that callers can inject (the script
// sandbox has no crypto of its own): uniform whole numbers without modulo bias, picks and characters.

/** Fills `bytes` with random bytes, as `crypto.getRandomValues` does. */
export type RandomSource = (bytes: Uint8Array) => void;

interface PlatformCrypto {
  getRandomValues?: (bytes: Uint8Array) => Uint8Array;
  randomUUID?: () => string;
}

function platformCrypto(): PlatformCrypto | undefined {
  return (globalThis as { crypto?: PlatformCrypto }).crypto;
}

/** The platform's source; read at each draw, so a page or sandbox that sets one later is served. */
export const platformRandom: RandomSource = (bytes) => {
  const crypto = platformCrypto();
  if (typeof crypto?.getRandomValues !== "function") throw new Error("No random source is available.");
  crypto.getRandomValues(bytes);
};

/** The platform's UUID generator when there is one (pages over plain HTTP have none). */
export function platformUuid(): string | undefined {
  const crypto = platformCrypto();
  return typeof crypto?.randomUUID === "function" ? crypto.randomUUID() : undefined;
}

const two32 = 2n ** 32n;

function uint32(source: RandomSource): bigint {
  const bytes = new Uint8Array(4);
  source(bytes);
  return BigInt(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]) >>> 0);
}

/**
 * A whole number from `low` to `high` inclusive, uniform: a 32-bit draw times the range count, the
 * high word the result; draws whose low word falls in the last (2^32 mod count) values are drawn
 * again. All-zero bytes give `low` and all-one bytes give `high`.
 */
export function randomInt(source: RandomSource, low: number, high: number): number {
  const count = BigInt(high - low + 1);
  const accepted = two32 - (two32 % count);
  for (;;) {
    const product = uint32(source) * count;
    if (product % two32 < accepted) return low + Number(product / two32);
  }
}

export function pick<T>(source: RandomSource, list: readonly T[]): T {
  return list[randomInt(source, 0, list.length - 1)];
}

/** `count` characters of `alphabet`, drawn one by one. */
export function randomCharacters(source: RandomSource, alphabet: string, count: number): string {
  let text = "";
  for (let i = 0; i < count; i++) text += alphabet[randomInt(source, 0, alphabet.length - 1)];
  return text;
}

export const alphaNumeric = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
export const hexDigits = "0123456789abcdef";
export const lowerLetters = "abcdefghijklmnopqrstuvwxyz";

/** A version-4 UUID drawn from `source`: xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx, y one of 8, 9, a, b. */
export function uuidFrom(source: RandomSource): string {
  const hex = (count: number) => randomCharacters(source, hexDigits, count);
  return `${hex(8)}-${hex(4)}-4${hex(3)}-${pick(source, ["8", "9", "a", "b"])}${hex(3)}-${hex(12)}`;
}
