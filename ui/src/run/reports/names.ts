// The file base name of a run's downloads: the target made safe for a file name, then the time.

export function reportBaseName(target: string, at: Date): string {
  const safe = target.replace(/[^A-Za-z0-9_.-]+/g, "-").replace(/^-+|-+$/g, "").slice(0, 60);
  const time = at.toISOString().slice(0, 19).replace(/[:T]/g, "-");
  return `${safe === "" ? "collection" : safe}-run-${time}`;
}
