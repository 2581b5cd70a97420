// Languages and their options: defaults, stored options read back within bounds, clearing a
// language, and the stored language choice.
import { afterEach, describe, expect, it } from "vitest";
import {
  LANGUAGES,
  defaultOptions,
  languageKey,
  languageOptions,
  loadLanguage,
  loadOptions,
  optionsFor,
  optionsKey,
  readSnippetOptions,
  saveLanguage,
  saveOptions,
  writeSnippetOptions,
} from "./languages";

afterEach(() => localStorage.clear());

describe("languages", () => {
  it("has the twelve rows in order with their editor languages", () => {
    expect(LANGUAGES.map((l) => [l.id, l.label, l.editorLanguage])).toEqual([
      ["curl", "cURL", "shell"],
      ["httpie", "HTTPie", "shell"],
      ["powershell", "PowerShell", "powershell"],
      ["fetch", "JavaScript (fetch)", "javascript"],
      ["axios", "JavaScript (axios)", "javascript"],
      ["python", "Python (requests)", "python"],
      ["go", "Go (net/http)", "go"],
      ["java", "Java (HttpClient)", "java"],
      ["kotlin", "Kotlin (OkHttp)", "kotlin"],
      ["csharp", "C# (HttpClient)", "csharp"],
      ["php", "PHP (cURL)", "php"],
      ["ruby", "Ruby (Net::HTTP)", "ruby"],
    ]);
  });

  it("defaults to 2 spaces, 4 for Python, Java, Kotlin and C#, a tab for Go", () => {
    const indent = Object.fromEntries(LANGUAGES.map((l) => [l.id, `${defaultOptions(l.id).indentCount} ${defaultOptions(l.id).indentType}`]));
    expect(indent).toMatchObject({ curl: "2 space", python: "4 space", java: "4 space", kotlin: "4 space", csharp: "4 space", go: "1 tab", ruby: "2 space" });
    expect(defaultOptions("fetch")).toEqual({ indentCount: 2, indentType: "space", timeoutMs: 0, followRedirects: true, trimBody: false });
    expect(languageOptions("ruby")).toEqual(["timeoutMs", "trimBody"]);
    expect(languageOptions("go")).toHaveLength(5);
  });
});

describe("readSnippetOptions", () => {
  it.each([
    ["not json", "python", defaultOptions("python")],
    ['{"go": 5}', "go", defaultOptions("go")],
    ['["curl"]', "curl", defaultOptions("curl")],
    ['{"python": {"indentCount": "x", "timeoutMs": -5}}', "python", { ...defaultOptions("python"), timeoutMs: 0 }],
    ['{"go": {"indentCount": 0}, "python": {"indentCount": 9, "timeoutMs": 90000000}}', "go", { ...defaultOptions("go"), indentCount: 1 }],
    ['{"go": {"indentCount": 0}, "python": {"indentCount": 9, "timeoutMs": 90000000}}', "python", { ...defaultOptions("python"), indentCount: 8, timeoutMs: 86_400_000 }],
    ['{"curl": {"indentCount": 3.6, "timeoutMs": 1499.5}}', "curl", { ...defaultOptions("curl"), indentCount: 4, timeoutMs: 1500 }],
    ['{"curl": {"indentType": "tabs", "followRedirects": "no", "trimBody": 1}}', "curl", defaultOptions("curl")],
    ['{"curl": {"indentType": "tab", "followRedirects": false, "trimBody": true}}', "curl", { ...defaultOptions("curl"), indentType: "tab", followRedirects: false, trimBody: true }],
    ['{"curl": {"timeoutMs": null, "indentCount": 1e400}}', "curl", defaultOptions("curl")],
    ['{"ruby": {"indentCount": 6, "followRedirects": false, "timeoutMs": 10, "trimBody": true}}', "ruby", { ...defaultOptions("ruby"), timeoutMs: 10, trimBody: true }],
  ] as const)("%s gives %s %j", (text, id, expected) => {
    expect(optionsFor(readSnippetOptions(text), id)).toEqual(expected);
  });

  it("keeps only Ruby's two options and drops unknown languages", () => {
    const stored = readSnippetOptions('{"ruby": {"indentCount": 6, "timeoutMs": 10}, "cobol": {"indentCount": 2}}');
    expect(stored).toEqual({ ruby: { timeoutMs: 10, trimBody: false } });
  });

  it("writes one language and clears it again", () => {
    const first = readSnippetOptions(writeSnippetOptions({}, "go", { ...defaultOptions("go"), timeoutMs: 2000 }));
    const both = readSnippetOptions(writeSnippetOptions(first, "php", { ...defaultOptions("php"), indentCount: 20 }));
    expect(optionsFor(both, "go").timeoutMs).toBe(2000);
    expect(optionsFor(both, "php").indentCount).toBe(8);
    expect(Object.keys(readSnippetOptions(writeSnippetOptions(both, "go", null)))).toEqual(["php"]);
  });
});

describe("stored choices", () => {
  it.each([
    [null, "curl"],
    ["cobol", "curl"],
    ["ruby", "ruby"],
  ])("a stored language %s reads as %s", (stored, expected) => {
    if (stored !== null) localStorage.setItem(languageKey, stored);
    expect(loadLanguage()).toBe(expected);
  });

  it("stores the language and the options under their keys; clearing the last entry removes the key", () => {
    saveLanguage("go");
    expect(localStorage.getItem(languageKey)).toBe("go");
    saveOptions("ruby", { ...defaultOptions("ruby"), timeoutMs: 500 });
    expect(JSON.parse(localStorage.getItem(optionsKey)!)).toEqual({ ruby: { timeoutMs: 500, trimBody: false } });
    expect(optionsFor(loadOptions(), "ruby").timeoutMs).toBe(500);
    saveOptions("ruby", null);
    expect(localStorage.getItem(optionsKey)).toBeNull();
  });
});
