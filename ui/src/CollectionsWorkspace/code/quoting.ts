// How each language writes a text as a literal: shell and PowerShell single quotes, PHP and Ruby
// single quotes, JSON string literals (JavaScript, Python, Go, Java, C#), Kotlin and C# verbatim.

/** A POSIX shell word in single quotes; a quote closes, is escaped and reopens: '\''. */
export function shellQuote(text: string): string {
  return `'${text.replaceAll("'", `'\\''`)}'`;
}

/** A PowerShell single-quoted string: a quote is doubled. */
export function powershellQuote(text: string): string {
  return `'${text.replaceAll("'", "''")}'`;
}

/** A PHP or Ruby single-quoted string: backslashes and quotes get a backslash. */
export function singleQuote(text: string): string {
  return `'${text.replace(/[\\']/g, (c) => `\\${c}`)}'`;
}

/** A double-quoted literal that JavaScript, Python, Go, Java and C# all read the same way. */
export function jsonQuote(text: string): string {
  return JSON.stringify(text);
}

/** A Kotlin string: JSON escaping, "$" escaped so no template starts, and no "\f" (Kotlin lacks it). */
export function kotlinQuote(text: string): string {
  return jsonQuote(text).replaceAll("$", "\\$").replaceAll("\\f", "\\u000C");
}

/** A C# verbatim string: @"…" with quotes doubled, every other character as it is. */
export function csharpVerbatim(text: string): string {
  return `@"${text.replaceAll('"', '""')}"`;
}
