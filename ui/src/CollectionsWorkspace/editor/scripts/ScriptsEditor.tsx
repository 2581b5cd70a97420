// The Scripts workbench over one value: the phases on the left, the toolbar with the phase's
// description, "Insert example", Packages, Snippets and the wand, and the phase's editor. The
// request tab is one caller; collection and folder pages mount it over a scope's scripts.
import { useState } from "react";
import type { ProtocolLabel } from "../../../requests/model";
import { scriptTexts as t } from "../strings";
import { completionItems, phaseSnippets, PACKAGES, type Snippet } from "./catalogue";
import { phaseDescription, phaseExample, scriptPhases, type PhaseValue } from "./phases";
import { ScriptEditor } from "./ScriptEditor";
import { installRequired } from "./wand";

export interface ScriptsValue {
  scripts: Partial<Record<PhaseValue, string>>;
  packages: readonly string[];
  snippets: readonly string[];
}

export interface ScriptsEditorProps {
  protocol: ProtocolLabel;
  /** The request's (or scope's) name, used by the examples. */
  name: string;
  value: ScriptsValue;
  onChange(value: ScriptsValue): void;
  canWrite: boolean;
  /** The phase shown first; a value the protocol does not have keeps the general description. */
  initialPhase?: string;
}

type Tool = "packages" | "snippets" | null;

/** The script with a snippet's code appended, after an empty line when the script is not blank. */
export function withSnippet(script: string, code: string): string {
  if (script.trim() === "") return code;
  return `${script.replace(/\n+$/, "")}\n\n${code}`;
}

export function ScriptsEditor({ protocol, name, value, onChange, canWrite, initialPhase }: ScriptsEditorProps) {
  const phases = scriptPhases(protocol);
  const [phase, setPhase] = useState<string>(initialPhase ?? phases[0].value);
  const [tool, setTool] = useState<Tool>(null);
  const [notice, setNotice] = useState("");
  const shown = phases.find((p) => p.value === phase);
  const script = shown ? (value.scripts[shown.value] ?? "") : "";

  const setScript = (text: string, extra: Partial<ScriptsValue> = {}) => {
    if (!shown) return;
    onChange({ ...value, ...extra, scripts: { ...value.scripts, [shown.value]: text } });
  };

  const insertSnippet = (snippet: Snippet) => {
    setScript(withSnippet(script, snippet.code), {
      snippets: value.snippets.includes(snippet.id) ? value.snippets : [...value.snippets, snippet.id],
    });
  };

  const wand = () => {
    const result = installRequired(script, value.packages);
    if (result.packages.length !== value.packages.length) onChange({ ...value, packages: result.packages });
    setNotice(result.notOffered.length > 0 ? t.notOffered(result.notOffered) : "");
    setTool("packages");
  };

  return (
    <div className="scripts-panel">
      <nav className="script-phases" aria-label={t.phases}>
        {phases.map((p) => (
          <button
            key={p.value}
            type="button"
            aria-pressed={p.value === phase}
            className="script-phase"
            onClick={() => {
              setPhase(p.value);
              setNotice("");
            }}
          >
            {p.label}
          </button>
        ))}
      </nav>
      <div className="script-main">
        <div className="panel-toolbar script-toolbar">
          <span className="script-description">{phaseDescription(protocol, phase)}</span>
          <span className="script-tools">
            <button type="button" disabled={!canWrite || !shown} onClick={() => setScript(phaseExample(phase, name))}>
              {t.insertExample}
            </button>
            <button type="button" aria-pressed={tool === "packages"} onClick={() => setTool(tool === "packages" ? null : "packages")}>
              {t.packages}
            </button>
            <button type="button" aria-pressed={tool === "snippets"} onClick={() => setTool(tool === "snippets" ? null : "snippets")}>
              {t.snippets}
            </button>
            <button type="button" className="script-wand" title={t.wand} aria-label={t.wand} disabled={!canWrite || !shown} onClick={wand}>
              <svg viewBox="0 0 24 24" width="16" height="16" aria-hidden="true">
                <path d="M4 20 15 9M14 4v3M19 9h-3M17.5 5.5l-2 2M20 4l-1 1" stroke="currentColor" strokeWidth="2" fill="none" strokeLinecap="round" />
              </svg>
            </button>
          </span>
        </div>
        {notice !== "" && (
          <p className="panel-advice" data-tone="warning" role="status">
            {notice}
          </p>
        )}
        {tool === "packages" && <PackagesPanel value={value.packages} onChange={(packages) => onChange({ ...value, packages })} canWrite={canWrite} />}
        {tool === "snippets" && shown && <SnippetsPanel phase={shown.value} phaseLabel={shown.label} onInsert={insertSnippet} canWrite={canWrite} />}
        {shown && (
          <ScriptEditor
            key={shown.value}
            label={t.editor(shown.label)}
            value={script}
            onChange={(text) => setScript(text)}
            items={completionItems(protocol, shown.value)}
            placeholder={phaseExample(shown.value, name)}
            readOnly={!canWrite}
          />
        )}
      </div>
    </div>
  );
}

/** Whether the entry's name and description, read as one text, hold the search (any case). */
const holds = (name: string, description: string, search: string) => `${name} ${description}`.toLowerCase().includes(search.trim().toLowerCase());

export interface PackagesPanelProps {
  /** The names in `http.scripts.packages` (one list for every protocol). */
  value: readonly string[];
  onChange(value: string[]): void;
  canWrite: boolean;
}

export function PackagesPanel({ value, onChange, canWrite }: PackagesPanelProps) {
  const [search, setSearch] = useState("");
  const listed = PACKAGES.filter((p) => holds(p.name, p.description, search));
  return (
    <section className="panel-card script-tool" aria-label={t.packages}>
      <input type="search" className="tool-search" aria-label={t.searchPackages} placeholder={t.searchPackages} value={search} onChange={(e) => setSearch(e.target.value)} />
      <h4>{t.packagesTitle}</h4>
      <p className="field-hint">{t.packagesSentence}</p>
      <ul className="tool-list">
        {listed.map((p) => {
          const added = value.includes(p.name);
          return (
            <li key={p.name}>
              <span>
                <code>{p.name}</code> <span className="field-hint">{p.description}</span>
              </span>
              <button
                type="button"
                aria-pressed={added}
                aria-label={`${added ? t.added : t.add} ${p.name}`}
                disabled={!canWrite}
                onClick={() => onChange(added ? value.filter((n) => n !== p.name) : [...value, p.name])}
              >
                {added ? t.added : t.add}
              </button>
            </li>
          );
        })}
      </ul>
      <p className="tool-footer">{value.length === 0 ? t.noPackages : <code>{value.map((n) => `cm.require("${n}")`).join(" · ")}</code>}</p>
    </section>
  );
}

export interface SnippetsPanelProps {
  phase: string;
  phaseLabel: string;
  onInsert(snippet: Snippet): void;
  canWrite: boolean;
}

export function SnippetsPanel({ phase, phaseLabel, onInsert, canWrite }: SnippetsPanelProps) {
  const [search, setSearch] = useState("");
  const listed = phaseSnippets(phase).filter((s) => holds(s.name, s.description, search));
  return (
    <section className="panel-card script-tool" aria-label={t.snippets}>
      <input type="search" className="tool-search" aria-label={t.searchSnippets} placeholder={t.searchSnippets} value={search} onChange={(e) => setSearch(e.target.value)} />
      <h4>{t.snippetsTitle}</h4>
      <p className="field-hint">{t.snippetsSentence(phaseLabel)}</p>
      <ul className="tool-list">
        {listed.map((s) => (
          <li key={s.id} data-snippet={s.id}>
            <span>
              <strong>{s.name}</strong> <span className="field-hint">{s.description}</span>
            </span>
            <button type="button" aria-label={`${t.insert} ${s.name}`} disabled={!canWrite} onClick={() => onInsert(s)}>
              {t.insert}
            </button>
          </li>
        ))}
        {listed.length === 0 && <li className="field-hint">{t.noSnippets}</li>}
      </ul>
    </section>
  );
}
