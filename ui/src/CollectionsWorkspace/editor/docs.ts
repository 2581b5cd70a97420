// The Docs tab's rules: tables kept whole in the preview, and the only link addresses the preview
// follows. Pure.

function isTableRow(line: string): boolean {
  const text = line.trim();
  return text.startsWith("|") && text.endsWith("|") && text.split("|").length - 1 >= 2;
}

/** The text with the blank lines between two table rows removed, so a table is not cut in two. */
export function joinTableRows(text: string): string {
  const lines = text.split("\n");
  const out: string[] = [];
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (line.trim() === "" && out.length > 0 && isTableRow(out[out.length - 1])) {
      let next = i;
      while (next < lines.length && lines[next].trim() === "") next++;
      if (next < lines.length && isTableRow(lines[next])) {
        i = next - 1;
        continue;
      }
    }
    out.push(line);
  }
  return out.join("\n");
}

const allowedSchemes = new Set(["http:", "https:", "mailto:"]);

/** An absolute http, https or mailto address as written; anything else (scripts, data, relative
 *  paths) gives the empty text, which the preview shows as no link at all. */
export function safeDocsUrl(url: string): string {
  try {
    return allowedSchemes.has(new URL(url.trim()).protocol) ? url.trim() : "";
  } catch {
    return "";
  }
}
