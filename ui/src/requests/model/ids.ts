// Fresh identifiers for things the interface makes before the server has seen them.

export const rowIdPrefix = "row:";
export const draftIdPrefix = "draft:";
export const logIdPrefix = "log:";

/** A random version-4 UUID, or the time in ms, "-" and a random hexadecimal fraction where the
 *  platform offers no UUID source (pages served over plain HTTP). */
export function freshId(): string {
  const source = globalThis.crypto as Crypto | undefined;
  if (typeof source?.randomUUID === "function") return source.randomUUID();
  return `${Date.now()}-${Math.random().toString(16).slice(2)}`;
}

export function freshRowId(): string {
  return rowIdPrefix + freshId();
}

export function freshDraftId(): string {
  return draftIdPrefix + freshId();
}

export function freshLogId(): string {
  return logIdPrefix + freshId();
}
