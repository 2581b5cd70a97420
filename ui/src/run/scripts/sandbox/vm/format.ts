// Values as the script console and the check messages write them, and as stored variables keep
// them. Runs inside the sandbox's engine.

function plainText(value: unknown): string {
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}

/** "{name}: {message}", then the engine's frames (its `stack` holds frames only). */
export function errorText(error: Error): string {
  const head = `${error.name}: ${error.message}`;
  const frames = typeof error.stack === "string" ? error.stack.replace(/\s+$/, "") : "";
  return frames === "" ? head : `${head}\n${frames}`;
}

/** The console text of any value: text unchanged, errors with their frames, the rest as JSON. */
export function formatValue(value: unknown): string {
  if (value instanceof Error) return errorText(value);
  if (typeof value === "string") return value;
  if (value === undefined) return "undefined";
  // JSON would write these as null.
  if (typeof value === "number" && !Number.isFinite(value)) return String(value);
  try {
    const json = JSON.stringify(value);
    if (json !== undefined) return json;
  } catch {
    // cyclic, BigInt inside, a throwing toJSON: fall through to the plain form
  }
  return plainText(value);
}

/** The cause text of a thrown value: an error's message, anything else its console text. */
export function causeText(thrown: unknown): string {
  return thrown instanceof Error ? thrown.message : formatValue(thrown);
}

/** What a variable keeps: objects as JSON, null and undefined as "", anything else as text. */
export function storedText(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "object") {
    try {
      const json = JSON.stringify(value);
      if (json !== undefined) return json;
    } catch {
      // not serialisable: its plain form
    }
  }
  return plainText(value);
}
