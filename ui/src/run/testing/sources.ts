// Byte sources for tests of generated values: a seeded one that repeats its sequence, one that
// always gives the same byte (all zeros draw every minimum, all 0xff every maximum), and a script.
import type { RandomSource } from "../templates/random";

/** Mulberry32 over a 32-bit seed: the same seed gives the same bytes. */
export function seededSource(seed: number): RandomSource {
  let state = seed >>> 0;
  return (bytes) => {
    for (let i = 0; i < bytes.length; i++) {
      state = (state + 0x6d2b79f5) >>> 0;
      let t = state;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      bytes[i] = ((t ^ (t >>> 14)) >>> 0) & 0xff;
    }
  };
}

export function constantSource(byte: number): RandomSource {
  return (bytes) => bytes.fill(byte);
}

/** Gives the listed 32-bit words in order (big-endian), then fails the test by throwing. */
export function scriptedSource(words: number[]): RandomSource & { used(): number } {
  let next = 0;
  const source = ((bytes: Uint8Array) => {
    if (bytes.length !== 4 || next >= words.length) throw new Error(`unexpected draw of ${bytes.length} bytes at ${next}`);
    new DataView(bytes.buffer, bytes.byteOffset).setUint32(0, words[next++]);
  }) as RandomSource & { used(): number };
  source.used = () => next;
  return source;
}
