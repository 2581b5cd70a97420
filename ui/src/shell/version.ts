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

export interface VersionInfo {
  client: "desktop" | "web";
  /** Normalised: no leading "v", "dev" when empty. */
  version: string;
  build: string;
  productLabel: "Quelvar Desktop" | "Quelvar Web";
}

export function versionInfo(desktop: boolean, raw: string = __QUELVAR_VERSION__, build: string = __QUELVAR_BUILD_ID__): VersionInfo {
  return {
    client: desktop ? "desktop" : "web",
    version: normalizeVersion(raw),
    build: build.trim(),
    productLabel: desktop ? "Quelvar Desktop" : "Quelvar Web",
  };
}

/** The one-line version text: label, shown version, the build when it adds something, the user agent. */
export function versionText(info: VersionInfo, userAgent: string = ""): string {
  const shown = displayVersion(info.version);
  let text = `${info.productLabel} ${shown}`;
  if (info.build !== "" && info.build !== info.version) text += ` (${info.build})`;
  if (userAgent !== "") text += ` · ${userAgent}`;
  return text;
}
