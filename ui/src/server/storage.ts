// Page storage that never throws: storage that is missing or refuses access reads as absent and
// a write to it reports that it did not take, so a locked-down browser still gets a working interface.

type Area = "localStorage" | "sessionStorage";

function area(which: Area): Storage | undefined {
  try {
    return typeof window === "undefined" ? undefined : window[which];
  } catch {
    return undefined;
  }
}

export function readStored(key: string, which: Area = "localStorage"): string | null {
  try {
    return area(which)?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** A stored JSON value; undefined when it is missing or no JSON. */
export function readStoredJson(key: string, which: Area = "localStorage"): unknown {
  const text = readStored(key, which);
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** Whether the value was stored: false when storage is missing, full or refused. */
export function writeStored(key: string, value: string, which: Area = "localStorage"): boolean {
  const storage = area(which);
  if (!storage) return false;
  try {
    storage.setItem(key, value);
    return true;
  } catch {
    // Full or refused storage: the value lives for this page only.
    return false;
  }
}

export function removeStored(key: string, which: Area = "localStorage"): void {
  try {
    area(which)?.removeItem(key);
  } catch {
    // Nothing stored can be removed from storage that refuses access.
  }
}
