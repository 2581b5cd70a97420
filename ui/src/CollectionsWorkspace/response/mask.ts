// Masking of values the diagnostics show (the Timeline's headers, console details): a value whose
// name looks like a credential keeps only enough to recognise it.

// The words may sit anywhere in the name, in any case; "api key" with "-", "_", a blank or nothing between.
const secretName = /auth|token|secret|password|passwd|cookie|signature|api[-_ ]?key|session/i;

export function isSecretName(name: string): boolean {
  return secretName.test(name);
}

export function maskDiagnosticValue(name: string, value: string): string {
  if (!isSecretName(name)) return value;
  // Counted by code points, so a masked emoji or accented letter is one bullet, not two.
  const chars = [...value];
  if (chars.length <= 8) return "•".repeat(chars.length);
  return `${chars.slice(0, 6).join("")}…${chars.slice(-2).join("")} (${chars.length} chars)`;
}

/** A console detail with each "name: value" or "name=value" line masked by its name. */
export function maskDiagnosticText(text: string): string {
  return text
    .split("\n")
    .map((line) => {
      const pair = /^(\s*)([^:=\s][^:=]*?)(\s*[:=]\s*)(.*)$/.exec(line);
      return pair && isSecretName(pair[2]) ? `${pair[1]}${pair[2]}${pair[3]}${maskDiagnosticValue(pair[2], pair[4])}` : line;
    })
    .join("\n");
}
