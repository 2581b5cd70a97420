// Previews held in the page per organisation, workspace and printer: three at most, the least
// recently used out, each serving only while the printer's active file is the one it was made for.

/** The file's name relative to the printer's G-code folder: cut after "/gcodes/", no leading slashes. */
export function relativeGcodePath(path: string): string {
  const at = path.indexOf("/gcodes/");
  const rest = at >= 0 ? path.slice(at + "/gcodes/".length) : path;
  return rest.replace(/^\/+/, "");
}

export function sameGcodeFile(a: string, b: string): boolean {
  return relativeGcodePath(a).toLowerCase() === relativeGcodePath(b).toLowerCase();
}

export function previewKey(organizationId: string, workspaceId: string, printerId: string): string {
  return `${organizationId}::${workspaceId}::${printerId}`;
}

interface Entry<P> {
  preview: P;
  fileName: string;
  /** The file the printer was printing when the entry was made. */
  activeFile: string;
}

export const previewCacheSize = 3;

export class PreviewCache<P> {
  // A Map keeps insertion order: the first key is the least recently used.
  private readonly entries = new Map<string, Entry<P>>();

  constructor(private readonly size = previewCacheSize) {}

  /** The entry for `key` when it serves `activeFile`; using it makes it the most recent. */
  get(key: string, activeFile: string): P | undefined {
    const entry = this.entries.get(key);
    if (!entry) return undefined;
    if (!sameGcodeFile(entry.fileName, activeFile) && !sameGcodeFile(entry.activeFile, activeFile)) return undefined;
    this.entries.delete(key);
    this.entries.set(key, entry);
    return entry.preview;
  }

  set(key: string, preview: P, fileName: string, activeFile: string): void {
    this.entries.delete(key);
    this.entries.set(key, { preview, fileName, activeFile });
    while (this.entries.size > this.size) this.entries.delete(this.entries.keys().next().value!);
  }

  drop(key: string): void {
    this.entries.delete(key);
  }

  has(key: string): boolean {
    return this.entries.has(key);
  }

  /** The entry whatever file is active, without making it the most recent. */
  peek(key: string): P | undefined {
    return this.entries.get(key)?.preview;
  }

  keys(): string[] {
    return [...this.entries.keys()];
  }
}
