// Deep equality and length as the check chain reads them. Runs inside the sandbox's engine.

export function deepEqual(a: unknown, b: unknown, seen: Array<[unknown, unknown]> = []): boolean {
  if (Object.is(a, b) || a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  // A pair already being compared further up counts as equal, so cycles end.
  if (seen.some(([x, y]) => x === a && y === b)) return true;
  const keysA = Object.keys(a);
  const keysB = Object.keys(b);
  if (keysA.length !== keysB.length) return false;
  seen.push([a, b]);
  try {
    return keysA.every(
      (key) => Object.prototype.hasOwnProperty.call(b, key) && deepEqual((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key], seen),
    );
  } finally {
    seen.pop();
  }
}

/** Text and list length, map and set size, an object's key count; NaN for anything else. */
export function lengthOf(value: unknown): number {
  if (typeof value === "string" || Array.isArray(value)) return value.length;
  if (value instanceof Map || value instanceof Set) return value.size;
  if (typeof value === "object" && value !== null) return Object.keys(value).length;
  return NaN;
}
