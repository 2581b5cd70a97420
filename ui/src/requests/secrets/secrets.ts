// Whether a named value is a secret: never an empty value or a template; always a value shaped
// like a well-known credential; otherwise when its name holds a credential word without a
// harmless ending. Also the variable name a secret field is replaced by.

const template = /^\s*\{\{[^{}]+\}\}\s*$/;

/** One "{{name}}" template, blanks around it allowed. */
export function isTemplate(value: string): boolean {
  return template.test(value);
}

/** A header value that is a template, or a scheme and a template ("Bearer {{token}}"). */
export function isTemplateHeaderValue(value: string): boolean {
  return isTemplate(value) || /^\s*(?:bearer|basic|token)[ \t]+\{\{[^{}]+\}\}\s*$/i.test(value);
}

const base64Url = "[A-Za-z0-9_-]";

/** The published forms, matched against the whole trimmed value, with the label texts show. */
const credentialForms: Array<[label: string, form: RegExp]> = [
  ["a JSON web token", new RegExp(`^eyJ${base64Url}*\\.${base64Url}+\\.${base64Url}*$`)],
  ["an AWS access key", /^(?:AKIA|ASIA)[A-Z0-9]{16}$/],
  ["a GitHub token", /^(?:(?:ghp|gho|ghu|ghs|ghr)_[A-Za-z0-9]{36,}|github_pat_[A-Za-z0-9_]{22,})$/],
  ["a GitLab token", /^glpat-[A-Za-z0-9_-]{20,}$/],
  ["a Slack token", /^(?:xoxa|xoxb|xoxp|xoxr|xoxs|xapp)-[A-Za-z0-9-]{10,}$/],
  ["a Stripe key", /^(?:sk|rk)_(?:live|test)_[A-Za-z0-9]{16,}$/],
  ["a Google API key", /^AIza[A-Za-z0-9_-]{35}$/],
  ["an API secret key", /^sk-[A-Za-z0-9_-]{20,}$/],
  ["a Postman API key", /^PMAK-[0-9a-fA-F]{24}-[0-9a-fA-F]{34}$/],
  ["a private key", /^-----BEGIN (?:[A-Z0-9]+ )*PRIVATE KEY-----/],
  ["an Authorization value", /^(?:bearer|basic|token)[ \t]+[^\s]{8,}$/i],
];

/** The label of the credential form the value has ("a GitHub token"), or null. */
export function secretShape(value: string): string | null {
  const trimmed = value.trim();
  return credentialForms.find(([, form]) => form.test(trimmed))?.[0] ?? null;
}

const singleWords = ["pass", "password", "passwd", "passphrase", "pwd", "secret", "token", "apikey", "credential", "auth", "authorization", "bearer", "session", "cookie", "signature", "refresh"];
const twoWords = [["api", "key"], ["access", "key"], ["private", "key"], ["client", "secret"]];
const credentialWord = new RegExp(
  [...singleWords, ...twoWords.map(([a, b]) => `${a}[-_. ]?${b}`)].join("|"),
  "i",
);
const harmlessEnding = new RegExp(
  `(?:${["url", "uri", "endpoint", "host", "domain", "path", "name", "user", "username", "login", "email", "id", "type", "mode", "header", "location", "expiry", "expires", "expiration", "ttl", "scope", "realm", "audience", "issuer", "enabled", "placement", "prefix", "method", "version"].join("|")})$`,
  "i",
);

/** Whether a credential word is in the name (contained, any case) and its ending is not harmless. */
export function isSecretName(name: string): boolean {
  const trimmed = name.trim();
  return credentialWord.test(trimmed) && !harmlessEnding.test(trimmed);
}

export function isSecret(name: string, value: string): boolean {
  if (value.trim() === "" || isTemplate(value)) return false;
  return secretShape(value) !== null || isSecretName(name);
}

/** The variable a secret field becomes: its name's ASCII words in camel case ("X-API-Key" gives "xAPIKey"). */
export function variableName(fieldName: string): string {
  const parts = fieldName.split(/[^A-Za-z0-9]+/).filter((part) => part !== "");
  if (parts.length === 0) return "secret";
  const joined = parts.map((part, i) => (i === 0 ? part[0].toLowerCase() : part[0].toUpperCase()) + part.slice(1)).join("");
  return /^[A-Za-z_]/.test(joined) ? joined : `v${joined}`;
}
