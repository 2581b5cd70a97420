// The twelve snippet languages and their output options: defaults, reading stored options back
// within their bounds, and the two stored keys (the chosen language and the options per language).
import { readStored, removeStored, writeStored } from "../../server/storage";

export type LanguageId =
  | "curl"
  | "httpie"
  | "powershell"
  | "fetch"
  | "axios"
  | "python"
  | "go"
  | "java"
  | "kotlin"
  | "csharp"
  | "php"
  | "ruby";

export interface Language {
  id: LanguageId;
  label: string;
  /** The editor language the text is coloured as. */
  editorLanguage: string;
}

export const LANGUAGES: readonly Language[] = [
  { id: "curl", label: "cURL", editorLanguage: "shell" },
  { id: "httpie", label: "HTTPie", editorLanguage: "shell" },
  { id: "powershell", label: "PowerShell", editorLanguage: "powershell" },
  { id: "fetch", label: "JavaScript (fetch)", editorLanguage: "javascript" },
  { id: "axios", label: "JavaScript (axios)", editorLanguage: "javascript" },
  { id: "python", label: "Python (requests)", editorLanguage: "python" },
  { id: "go", label: "Go (net/http)", editorLanguage: "go" },
  { id: "java", label: "Java (HttpClient)", editorLanguage: "java" },
  { id: "kotlin", label: "Kotlin (OkHttp)", editorLanguage: "kotlin" },
  { id: "csharp", label: "C# (HttpClient)", editorLanguage: "csharp" },
  { id: "php", label: "PHP (cURL)", editorLanguage: "php" },
  { id: "ruby", label: "Ruby (Net::HTTP)", editorLanguage: "ruby" },
];

export function isLanguageId(value: unknown): value is LanguageId {
  return typeof value === "string" && LANGUAGES.some((l) => l.id === value);
}

export function languageOf(id: LanguageId): Language {
  return LANGUAGES.find((l) => l.id === id)!;
}

export interface SnippetOptions {
  indentCount: number;
  indentType: "space" | "tab";
  timeoutMs: number;
  followRedirects: boolean;
  trimBody: boolean;
}

export type OptionName = keyof SnippetOptions;

const allOptions: readonly OptionName[] = ["indentCount", "indentType", "timeoutMs", "followRedirects", "trimBody"];

/** The options a language offers, in the order the settings show them. */
export function languageOptions(id: LanguageId): readonly OptionName[] {
  return id === "ruby" ? ["timeoutMs", "trimBody"] : allOptions;
}

export const maxTimeoutMs = 86_400_000;

export function defaultOptions(id: LanguageId): SnippetOptions {
  const base: SnippetOptions = { indentCount: 2, indentType: "space", timeoutMs: 0, followRedirects: true, trimBody: false };
  if (id === "go") return { ...base, indentCount: 1, indentType: "tab" };
  if (id === "python" || id === "java" || id === "kotlin" || id === "csharp") return { ...base, indentCount: 4 };
  return base;
}

/** Stored options per language; a language without an entry uses its defaults. */
export type StoredOptions = Partial<Record<LanguageId, Partial<SnippetOptions>>>;

function clampedInteger(value: unknown, min: number, max: number, fallback: number): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return fallback;
  return Math.min(max, Math.max(min, Math.round(value)));
}

/** One language's options within their bounds; a wrong type takes the language's default. */
export function normaliseOptions(id: LanguageId, value: unknown): SnippetOptions {
  const fallback = defaultOptions(id);
  const entry = (typeof value === "object" && value !== null && !Array.isArray(value) ? value : {}) as Record<string, unknown>;
  const offered = languageOptions(id);
  const pick = <K extends OptionName>(name: K, read: (v: unknown) => SnippetOptions[K]): SnippetOptions[K] =>
    offered.includes(name) ? read(entry[name]) : fallback[name];
  return {
    indentCount: pick("indentCount", (v) => clampedInteger(v, 1, 8, fallback.indentCount)),
    indentType: pick("indentType", (v) => (v === "space" || v === "tab" ? v : fallback.indentType)),
    timeoutMs: pick("timeoutMs", (v) => clampedInteger(v, 0, maxTimeoutMs, fallback.timeoutMs)),
    followRedirects: pick("followRedirects", (v) => (typeof v === "boolean" ? v : fallback.followRedirects)),
    trimBody: pick("trimBody", (v) => (typeof v === "boolean" ? v : fallback.trimBody)),
  };
}

/** Only the options the language offers are kept (Ruby: the time-out and trimming). */
function storedEntry(id: LanguageId, options: SnippetOptions): Partial<SnippetOptions> {
  return Object.fromEntries(languageOptions(id).map((name) => [name, options[name]]));
}

/** The stored text read back: entries of known languages that are objects, each within bounds. */
export function readSnippetOptions(text: string | null): StoredOptions {
  let parsed: unknown;
  try {
    parsed = text === null ? undefined : JSON.parse(text);
  } catch {
    parsed = undefined;
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return {};
  const out: StoredOptions = {};
  for (const [key, value] of Object.entries(parsed)) {
    if (!isLanguageId(key) || typeof value !== "object" || value === null || Array.isArray(value)) continue;
    out[key] = storedEntry(key, normaliseOptions(key, value));
  }
  return out;
}

/** The language's options from what is stored, defaults where nothing is. */
export function optionsFor(stored: StoredOptions, id: LanguageId): SnippetOptions {
  return normaliseOptions(id, stored[id]);
}

/** The stored text after setting one language's options; null clears its entry. */
export function writeSnippetOptions(stored: StoredOptions, id: LanguageId, options: SnippetOptions | null): string {
  const next: StoredOptions = { ...stored };
  if (options === null) delete next[id];
  else next[id] = storedEntry(id, normaliseOptions(id, options));
  return JSON.stringify(next);
}

export const languageKey = "quelvar.snippet.language";
export const optionsKey = "quelvar.snippet.options";

export function loadLanguage(): LanguageId {
  const stored = readStored(languageKey);
  return isLanguageId(stored) ? stored : "curl";
}

export function saveLanguage(id: LanguageId): void {
  writeStored(languageKey, id);
}

export function loadOptions(): StoredOptions {
  return readSnippetOptions(readStored(optionsKey));
}

/** Stores one language's options (null clears them) and gives back what is now stored. */
export function saveOptions(id: LanguageId, options: SnippetOptions | null): StoredOptions {
  const text = writeSnippetOptions(loadOptions(), id, options);
  if (text === "{}") removeStored(optionsKey);
  else writeStored(optionsKey, text);
  return readSnippetOptions(text);
}
