// The line merge of three texts: each side is matched against the base by a longest common
// subsequence of lines, and the stretches between lines matched on all three are taken or refused.

/** Base lines times the larger other line count beyond which the merge gives up (16 MB of table). */
export const lineMergeCellLimit = 4_000_000;

/** The merged text, or null when the texts clash or are too large to match. */
export function lineMerge(base: string, ours: string, theirs: string): string | null {
  if (ours === theirs) return ours;
  if (ours === base) return theirs;
  if (theirs === base) return ours;
  const lines = [splitLines(base), splitLines(ours), splitLines(theirs)];
  if (lines[0].length * Math.max(lines[1].length, lines[2].length) > lineMergeCellLimit) return null;
  const [b, o, t] = internLines(lines);
  const matchOurs = matchAgainstBase(b, o);
  const matchTheirs = matchAgainstBase(b, t);

  const out: string[] = [];
  let bi = 0;
  let oi = 0;
  let ti = 0;
  for (;;) {
    let sync = bi;
    while (sync < b.length && !(matchOurs[sync] >= oi && matchTheirs[sync] >= ti)) sync += 1;
    if (sync < b.length && sync === bi && matchOurs[sync] === oi && matchTheirs[sync] === ti) {
      out.push(lines[0][bi]);
      bi += 1;
      oi += 1;
      ti += 1;
      continue;
    }
    const last = sync === b.length;
    const bEnd = sync;
    const oEnd = last ? o.length : matchOurs[sync];
    const tEnd = last ? t.length : matchTheirs[sync];
    const taken = takeChunk(lines, [bi, bEnd], [oi, oEnd], [ti, tEnd]);
    if (taken === null) return null;
    out.push(...taken);
    if (last) break;
    bi = bEnd;
    oi = oEnd;
    ti = tEnd;
  }
  return out.join("");
}

/** Lines that keep their "\n"; a last line without one is a line too. */
export function splitLines(text: string): string[] {
  const lines: string[] = [];
  let start = 0;
  for (;;) {
    const end = text.indexOf("\n", start);
    if (end < 0) break;
    lines.push(text.slice(start, end + 1));
    start = end + 1;
  }
  if (start < text.length) lines.push(text.slice(start));
  return lines;
}

// Equal lines get equal numbers, so the table compares integers.
function internLines(texts: string[][]): Int32Array[] {
  const numbers = new Map<string, number>();
  return texts.map((lines) =>
    Int32Array.from(lines, (line) => {
      let number = numbers.get(line);
      if (number === undefined) {
        number = numbers.size;
        numbers.set(line, number);
      }
      return number;
    }),
  );
}

/** For each base line, the index of the other text's line it is paired with, or -1. */
function matchAgainstBase(base: Int32Array, other: Int32Array): Int32Array {
  const n = base.length;
  const m = other.length;
  const width = m + 1;
  // table[i * width + j]: the longest common subsequence of base[i..] and other[j..].
  const table = new Uint32Array((n + 1) * width);
  for (let i = n - 1; i >= 0; i -= 1) {
    for (let j = m - 1; j >= 0; j -= 1) {
      const here = i * width + j;
      table[here] =
        base[i] === other[j] ? table[here + width + 1] + 1 : Math.max(table[here + width], table[here + 1]);
    }
  }
  const match = new Int32Array(n).fill(-1);
  let i = 0;
  let j = 0;
  while (i < n && j < m) {
    if (base[i] === other[j]) {
      match[i] = j;
      i += 1;
      j += 1;
    } else if (table[(i + 1) * width + j] >= table[i * width + j + 1]) {
      i += 1;
    } else {
      j += 1;
    }
  }
  return match;
}

type Range = [number, number];

function takeChunk(lines: string[][], b: Range, o: Range, t: Range): string[] | null {
  const [baseLines, oursLines, theirsLines] = [lines[0].slice(...b), lines[1].slice(...o), lines[2].slice(...t)];
  if (sameLines(oursLines, baseLines)) return theirsLines;
  if (sameLines(theirsLines, baseLines) || sameLines(oursLines, theirsLines)) return oursLines;
  return null;
}

function sameLines(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((line, index) => line === b[index]);
}
