// The colour themes: seven families with a day and a night member each. The switch keeps the
// family; anything unknown is the neutral day theme.
export const themeFamilies = [
  ["white", "night"],
  ["light", "dark"],
  ["draculaLight", "dracula"],
  ["jetbrainsDraculaLight", "jetbrainsDracula"],
  ["monokaiLight", "monokai"],
  ["githubLight", "githubDark"],
  ["automationLight", "automationDark"],
] as const;

export type ThemeId = (typeof themeFamilies)[number][number];

export const defaultTheme: ThemeId = "light";
export const themeIds: readonly ThemeId[] = themeFamilies.flat();

export function isThemeId(value: unknown): value is ThemeId {
  return typeof value === "string" && (themeIds as readonly string[]).includes(value);
}

export function normalizeTheme(value: unknown): ThemeId {
  return isThemeId(value) ? value : defaultTheme;
}

export function isNightTheme(id: ThemeId): boolean {
  return themeFamilies.some(([, night]) => night === id);
}

export function toggledTheme(id: ThemeId): ThemeId {
  const family = themeFamilies.find((f) => (f as readonly string[]).includes(id)) ?? themeFamilies[1];
  return id === family[0] ? family[1] : family[0];
}

export function applyTheme(id: ThemeId): void {
  document.documentElement.setAttribute("data-theme", id);
}
