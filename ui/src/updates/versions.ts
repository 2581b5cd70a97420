// The version order of the release notes: release parts number by number, then a version without
// a pre-release part above one with it, pre-release parts compared as text. Pure.

function releaseNumbers(release: string): number[] {
  return release.split(".").map((part) => (/^\d+$/.test(part) ? Number(part) : 0));
}

function splitVersion(version: string): { release: string; pre: string | null } {
  const at = version.indexOf("-");
  return at < 0 ? { release: version, pre: null } : { release: version.slice(0, at), pre: version.slice(at + 1) };
}

/**
 * Negative when `a` is older than `b`, positive when newer, 0 when they rank equal. Text that is
 * no version counts as 0. Pre-releases compare as text, so "beta.10" ranks before "beta.9".
 */
export function compareVersions(a: string, b: string): number {
  const left = splitVersion(a);
  const right = splitVersion(b);
  const x = releaseNumbers(left.release);
  const y = releaseNumbers(right.release);
  for (let i = 0; i < Math.max(x.length, y.length); i++) {
    const d = (x[i] ?? 0) - (y[i] ?? 0);
    if (d !== 0) return d > 0 ? 1 : -1;
  }
  if (left.pre === right.pre) return 0;
  if (left.pre === null) return 1;
  if (right.pre === null) return -1;
  return left.pre < right.pre ? -1 : 1;
}
