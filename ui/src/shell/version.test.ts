// The version's shown form, as a table of raw inputs and what the user sees.
import { describe, expect, it } from "vitest";
import { displayVersion, normalizeVersion, versionInfo, versionText } from "./version";

describe("version text", () => {
  const cases: Array<[string, string, string]> = [
    ["1.0.1", "1.0.1", "v1.0.1"],
    ["v1.0.1", "1.0.1", "v1.0.1"],
    ["v2.3.4-beta.1", "2.3.4-beta.1", "v2.3.4-beta.1"],
    ["1.0.1+9fbf1f30", "1.0.1+9fbf1f30", "v1.0.1+9fbf1f30"],
    ["", "dev", "dev"],
    ["  ", "dev", "dev"],
    ["nightly", "nightly", "nightly"],
    ["v1.0", "v1.0", "v1.0"],
    ["1.0.1beta", "1.0.1beta", "1.0.1beta"],
  ];
  it.each(cases)("%j normalises to %j and shows as %j", (raw, normal, shown) => {
    expect(normalizeVersion(raw)).toBe(normal);
    expect(displayVersion(raw)).toBe(shown);
  });

  it("the build injected the project version", () => {
    expect(__QUELVAR_VERSION__).toMatch(/^\d+\.\d+\.\d+$/);
  });
});

describe("one-line version text", () => {
  const cases: Array<[boolean, string, string, string, string]> = [
    [true, "1.0.1", "9fbf1f30", "", "Quelvar Desktop v1.0.1 (9fbf1f30)"],
    [false, "v1.2.3", "9fbf1f30", "UA/1", "Quelvar Web v1.2.3 (9fbf1f30) · UA/1"],
    [false, "1.2.3-beta+x", "", "", "Quelvar Web v1.2.3-beta+x"],
    [true, "", "dev", "", "Quelvar Desktop dev"],
    [true, "", "9fbf1f30", "", "Quelvar Desktop dev (9fbf1f30)"],
    [true, "nightly", "nightly", "", "Quelvar Desktop nightly"],
  ];
  it.each(cases)("desktop %s, %j, build %j, agent %j", (desktop, raw, build, ua, text) => {
    const info = versionInfo(desktop, raw, build);
    expect(info.client).toBe(desktop ? "desktop" : "web");
    expect(versionText(info, ua)).toBe(text);
  });
});
