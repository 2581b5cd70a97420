// The side panel "Request as code": the language, its settings, Resolve variables, the coloured
// snippet and Copy. Preparation runs once per change of the request, variables or Resolve.
import { useEffect, useMemo, useRef, useState } from "react";
import type { EditorPanelProps } from "../editor/registry";
import { generateSnippet } from "./generators";
import { highlight } from "./highlight";
import {
  LANGUAGES,
  isLanguageId,
  languageOf,
  languageOptions,
  loadLanguage,
  loadOptions,
  maxTimeoutMs,
  optionsFor,
  saveLanguage,
  saveOptions,
  type SnippetOptions,
} from "./languages";
import { snippetRequest } from "./snippetRequest";
import { snippetSource, type SourceResult } from "./source";
import { codeTexts } from "./strings";

import "./code.css";

export const copiedMs = 1600;

/** A key that changes exactly when the map's entries do, whatever their order. */
function mapKey(map: Readonly<Record<string, string>>): string {
  return JSON.stringify(Object.keys(map).sort().map((k) => [k, map[k]]));
}

function OptionFields({ language, options, onChange }: { language: (typeof LANGUAGES)[number]; options: SnippetOptions; onChange(next: SnippetOptions): void }) {
  const offered = languageOptions(language.id);
  const whole = (text: string) => (text.trim() === "" ? NaN : Number(text));
  return (
    <fieldset className="code-settings">
      <legend>{codeTexts.settingsFor(language.label)}</legend>
      {offered.includes("indentCount") && (
        <label>
          {codeTexts.indentCount}
          <input type="number" min={1} max={8} step={1} value={options.indentCount} onChange={(e) => onChange({ ...options, indentCount: whole(e.target.value) })} />
        </label>
      )}
      {offered.includes("indentType") && (
        <label>
          {codeTexts.indentType}
          <select value={options.indentType} onChange={(e) => onChange({ ...options, indentType: e.target.value === "tab" ? "tab" : "space" })}>
            <option value="space">{codeTexts.spaces}</option>
            <option value="tab">{codeTexts.tabs}</option>
          </select>
        </label>
      )}
      {offered.includes("timeoutMs") && (
        <label>
          {codeTexts.timeout}
          <input type="number" min={0} max={maxTimeoutMs} step={100} value={options.timeoutMs} onChange={(e) => onChange({ ...options, timeoutMs: whole(e.target.value) })} />
        </label>
      )}
      {offered.includes("followRedirects") && (
        <label className="check">
          <input type="checkbox" checked={options.followRedirects} onChange={(e) => onChange({ ...options, followRedirects: e.target.checked })} />
          {codeTexts.followRedirects}
        </label>
      )}
      {offered.includes("trimBody") && (
        <label className="check">
          <input type="checkbox" checked={options.trimBody} onChange={(e) => onChange({ ...options, trimBody: e.target.checked })} />
          {codeTexts.trimBody}
        </label>
      )}
    </fieldset>
  );
}

export default function CodePanel({ draft, settings, chain, variables }: EditorPanelProps) {
  const [languageId, setLanguageId] = useState(loadLanguage);
  const [stored, setStored] = useState(loadOptions);
  const [resolve, setResolve] = useState(false);
  const [source, setSource] = useState<SourceResult | null>(null);
  const [copy, setCopy] = useState<"idle" | "copied" | "failed">("idle");
  const copyTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const language = languageOf(languageId);
  const options = optionsFor(stored, languageId);

  // Variables only enter with Resolve on; the keys keep preparation from running again while
  // nothing it reads has changed (a form-data boundary stays put while the user scrolls).
  const values = resolve ? variables() : {};
  const valuesKey = mapKey(values);
  const chainKey = JSON.stringify(chain);
  const { protocol, method, url, body } = draft;
  useEffect(() => {
    let live = true;
    void snippetSource({ draft: { protocol, method, url, body }, settings, chain, variables: values, resolve }).then((result) => {
      if (live) setSource(result);
    });
    return () => {
      live = false;
    };
    // The keys stand for settings, chain and values, which are new objects on every render.
  }, [protocol, method, url, body, draft.settingsJson, chainKey, valuesKey, resolve]);
  useEffect(() => () => clearTimeout(copyTimer.current), []);

  const text = useMemo(
    () => (source?.ok ? generateSnippet(languageId, snippetRequest(source.source, options)) : ""),
    // Options are read from `stored`.
    [source, languageId, stored],
  );
  const tokens = useMemo(() => highlight(languageId, text), [languageId, text]);

  const onCopy = () => {
    clearTimeout(copyTimer.current);
    const shown = (state: "copied" | "failed") => {
      setCopy(state);
      copyTimer.current = setTimeout(() => setCopy("idle"), copiedMs);
    };
    try {
      navigator.clipboard.writeText(text).then(() => shown("copied"), () => shown("failed"));
    } catch {
      shown("failed");
    }
  };

  if (source !== null && !source.ok) {
    return (
      <div className="code-panel">
        <p className="panel-empty" role="status">
          {source.message}
        </p>
      </div>
    );
  }

  return (
    <div className="code-panel">
      <div className="code-toolbar">
        <label className="inline-field">
          {codeTexts.language}
          <select
            value={languageId}
            onChange={(e) => {
              if (!isLanguageId(e.target.value)) return;
              setLanguageId(e.target.value);
              saveLanguage(e.target.value);
            }}
          >
            {LANGUAGES.map((l) => (
              <option key={l.id} value={l.id}>
                {l.label}
              </option>
            ))}
          </select>
        </label>
        <button type="button" className="code-copy" onClick={onCopy} disabled={text === ""}>
          {copy === "copied" ? codeTexts.copied : codeTexts.copy}
        </button>
      </div>
      {resolve && (
        <p className="code-warning" role="alert">
          {codeTexts.resolvedWarning}
        </p>
      )}
      {source === null ? (
        <p className="panel-empty">{codeTexts.preparing}</p>
      ) : (
        <pre className="code-snippet" data-language={languageId} aria-label={codeTexts.snippet(language.label)} tabIndex={0}>
          <code>
            {tokens.map((token, i) => (
              <span key={i} className={`tok-${token.kind}`}>
                {token.text}
              </span>
            ))}
          </code>
        </pre>
      )}
      {copy === "failed" && (
        <p className="code-error" role="alert">
          {codeTexts.copyFailed}
        </p>
      )}
      <label className="check code-resolve" title={codeTexts.resolveHint}>
        <input type="checkbox" checked={resolve} onChange={(e) => setResolve(e.target.checked)} />
        {codeTexts.resolve}
      </label>
      <p className="field-hint">{codeTexts.resolveHint}</p>
      <p className="field-hint">{codeTexts.noScripts}</p>
      <OptionFields language={language} options={options} onChange={(next) => setStored(saveOptions(languageId, next))} />
    </div>
  );
}
