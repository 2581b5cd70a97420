// Reading a local ".env" file: KEY=value lines with comments, "export ", quotes and escapes. Lines
// that break the rules are reported and skipped; the others still load.
import { localEnvTexts } from "./strings";

export interface DotenvSkip {
  line: number;
  message: string;
}

export interface DotenvResult {
  values: Record<string, string>;
  skipped: DotenvSkip[];
}

const keyPattern = /^[A-Za-z_][A-Za-z0-9_.-]*$/;
const escapes: Record<string, string> = { n: "\n", r: "\r", t: "\t", '"': '"', "\\": "\\" };

function unescapeDoubleQuoted(inner: string): string {
  return inner.replace(/\\([nrt"\\])/g, (_, c: string) => escapes[c]);
}

/** A value without quotes loses a comment: a "#" right after white space (so "a#b" keeps it). */
function withoutComment(value: string): string {
  const at = value.search(/\s#/);
  return at < 0 ? value : value.slice(0, at).trim();
}

function valueOf(raw: string): string {
  const value = raw.trim();
  if (value.length >= 2 && value.startsWith('"') && value.endsWith('"')) return unescapeDoubleQuoted(value.slice(1, -1));
  if (value.length >= 2 && value.startsWith("'") && value.endsWith("'")) return value.slice(1, -1);
  return withoutComment(value);
}

export function parseDotenv(text: string): DotenvResult {
  const values = Object.create(null) as Record<string, string>;
  const skipped: DotenvSkip[] = [];
  const lines = text.replace(/^\uFEFF/, "").split(/\r\n|\r|\n/);
  lines.forEach((raw, index) => {
    const number = index + 1;
    let line = raw.trim();
    if (line === "" || line.startsWith("#")) return;
    if (line.startsWith("export ")) line = line.slice("export ".length).trim();
    const equals = line.indexOf("=");
    if (equals < 1) {
      skipped.push({ line: number, message: localEnvTexts.expectedKeyValue(number) });
      return;
    }
    const key = line.slice(0, equals).trim();
    if (!keyPattern.test(key)) {
      skipped.push({ line: number, message: localEnvTexts.invalidName(number, key) });
      return;
    }
    values[key] = valueOf(line.slice(equals + 1));
  });
  return { values, skipped };
}
