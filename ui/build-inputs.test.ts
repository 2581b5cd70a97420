// The compile-time inputs come from the files the host build reads, and the environment overrides them.
// @vitest-environment node
import { afterEach, describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import { cmakeCacheDefault, readBuildInputs } from "./build-inputs";

const names = ["QUELVAR_VERSION", "QUELVAR_BUILD_ID", "QUELVAR_CLOUD_API_URL", "QUELVAR_WEB_APP_ORIGIN", "QUELVAR_STATUS_PAGE_URL", "QUELVAR_SITE_URL", "QUELVAR_DOWNLOAD_URL"];
const saved = Object.fromEntries(names.map((n) => [n, process.env[n]]));
afterEach(() => {
  for (const n of names) {
    if (saved[n] === undefined) delete process.env[n];
    else process.env[n] = saved[n];
  }
});

describe("build inputs", () => {
  it("defaults from CMakeLists.txt and config/", () => {
    for (const n of names) delete process.env[n];
    const cmake = readFileSync("../CMakeLists.txt", "utf8");
    expect(cmake).toMatch(new RegExp(`project\\(\\s*quelvar\\s+VERSION\\s+${readBuildInputs().version.replaceAll(".", "\\.")}`));
    expect(readBuildInputs()).toMatchObject({
      buildId: "9fbf1f30",
      cloudApiUrl: "https://api.quelvar.example",
      webAppOrigin: "https://app.quelvar.example",
      statusPageUrl: "https://status.quelvar.example",
      siteUrl: "https://quelvar.example/",
      downloadUrl: "https://quelvar.example/#download",
    });
  });

  it("the environment overrides them", () => {
    process.env.QUELVAR_CLOUD_API_URL = "http://127.0.0.1:47790/api";
    process.env.QUELVAR_BUILD_ID = "abc";
    expect(readBuildInputs()).toMatchObject({ cloudApiUrl: "http://127.0.0.1:47790/api", buildId: "abc" });
  });

  it("reads a cache default and nothing else", () => {
    const text = 'set(A "x" CACHE STRING "doc")\nset(B "y")';
    expect(cmakeCacheDefault(text, "A")).toBe("x");
    expect(cmakeCacheDefault(text, "B")).toBeUndefined();
  });
});
