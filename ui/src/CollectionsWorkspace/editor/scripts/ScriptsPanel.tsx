// The request tab's Scripts panel: the protocol's script fields, `http.scripts.packages` and
// `http.scripts.snippets` of the request's settings, edited through the workbench.
import type { RequestSettings } from "../../../requests/model";
import type { EditorPanelProps } from "../registry";
import { readPhaseScripts, writePhaseScripts } from "./phases";
import { ScriptsEditor, type ScriptsValue } from "./ScriptsEditor";

export function scriptsValue(protocol: EditorPanelProps["draft"]["protocol"], settings: RequestSettings): ScriptsValue {
  return { scripts: readPhaseScripts(protocol, settings), packages: settings.http.scripts.packages, snippets: settings.http.scripts.snippets };
}

/** The settings with the workbench's value written into the request's own fields. */
export function withScriptsValue(protocol: EditorPanelProps["draft"]["protocol"], settings: RequestSettings, value: ScriptsValue): RequestSettings {
  const next = writePhaseScripts(protocol, settings, value.scripts);
  return { ...next, http: { ...next.http, scripts: { ...next.http.scripts, packages: [...value.packages], snippets: [...value.snippets] } } };
}

export function ScriptsPanel({ draft, settings, canWrite, onSettings }: EditorPanelProps) {
  return (
    <ScriptsEditor
      protocol={draft.protocol}
      name={draft.name}
      value={scriptsValue(draft.protocol, settings)}
      canWrite={canWrite}
      onChange={(value) => onSettings((current) => withScriptsValue(draft.protocol, current, value))}
    />
  );
}
