// The product version as the interface shows it: "v" + a semantic version, "dev" when the build
// gave none, any other text as it stands.
const semanticForm = /^v?\d+\.\d+\.\d+([-+].*)?$/;

export function normalizeVersion(raw: string): string {
  const text = raw.trim();
  if (text === "") return "dev";
  return semanticForm.test(text) && text.startsWith("v") ? text.slice(1) : text;
}

export function displayVersion(raw: string): string {
  const version = normalizeVersion(raw);
  return semanticForm.test(version) ? `v${version}` : version;
}

export const appVersion: string = normalizeVersion(__QUELVAR_VERSION__);
