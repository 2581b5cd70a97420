// Every theme's text colours against each of its backgrounds: the body text, the muted text and
// the four ink tokens (accent, danger, warning, success as text) read at 4.5:1 or better.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

// Read from disk: the test runner hands style sheets to tests empty.
const css = readFileSync(join(process.cwd(), "src", "shell", "shell.css"), "utf8");

type Tokens = Record<string, string>;

function blockTokens(body: string): Tokens {
  const tokens: Tokens = {};
  for (const match of body.matchAll(/--([\w-]+):\s*(#[0-9a-fA-F]{6})\b/g)) tokens[match[1]] = match[2].toLowerCase();
  return tokens;
}

/** The root tokens, and each theme as the root's tokens with its own on top. */
function themes(): Map<string, Tokens> {
  const root = blockTokens(css.slice(css.indexOf(":root"), css.indexOf("}", css.indexOf(":root"))));
  const result = new Map<string, Tokens>([["light", root]]);
  for (const match of css.matchAll(/\[data-theme="(\w+)"\]\s*\{([^}]*)\}/g)) {
    if (match[1] === "light") continue;
    result.set(match[1], { ...root, ...blockTokens(match[2]) });
  }
  return result;
}

function luminance(hex: string): number {
  const channel = (i: number) => {
    const c = parseInt(hex.slice(1 + 2 * i, 3 + 2 * i), 16) / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(0) + 0.7152 * channel(1) + 0.0722 * channel(2);
}

const contrast = (a: string, b: string) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};

describe("theme tokens", () => {
  const all = themes();

  it("reads the light theme and the named ones", () => {
    expect(all.size).toBeGreaterThanOrEqual(14);
    expect(all.get("night")?.bg).toBe("#000000");
    expect(all.get("white")?.["warning-ink"]).toBe(all.get("light")?.["warning-ink"]);
  });

  it("keeps every text colour at 4.5:1 on the theme's backgrounds", () => {
    const failing: string[] = [];
    for (const [theme, tokens] of all) {
      for (const ink of ["text", "muted", "accent-ink", "danger-ink", "warning-ink", "success-ink"]) {
        for (const ground of ["bg", "surface", "surface-2"]) {
          const ratio = contrast(tokens[ink], tokens[ground]);
          if (!(ratio >= 4.5)) failing.push(`${theme}: --${ink} ${tokens[ink]} on --${ground} ${tokens[ground]} is ${ratio.toFixed(2)}:1`);
        }
      }
    }
    expect(failing).toEqual([]);
  });

  it("measures a known pair as the standard does", () => {
    expect(contrast("#000000", "#ffffff")).toBeCloseTo(21, 5);
    expect(contrast("#b7791f", "#ffffff")).toBeLessThan(4.5);
  });
});
