// The 32-bit FNV-1a hash over a text's UTF-8 bytes, unsigned: stable seeds for generated drawings.
const encoder = new TextEncoder();

export function fnv1a(text: string): number {
  let hash = 2166136261;
  for (const byte of encoder.encode(text)) {
    hash ^= byte;
    hash = Math.imul(hash, 16777619);
  }
  return hash >>> 0;
}
