// Which variable names count as secret when the user has not said: names that look like tokens,
// passwords, keys or credentials, anywhere in the name and in any case.
const secretName = /token|secret|password|passwd|pwd|api[-_]?key|access[-_]?key|private[-_]?key|client[-_]?secret|credential|session/i;

export function isSecretName(name: string): boolean {
  return secretName.test(name);
}

export const secretMask = "••••••";

/** A value as every list shows it: a secret is masked, whatever it holds. */
export function shownValue(value: string, secret: boolean): string {
  return secret ? secretMask : value;
}
