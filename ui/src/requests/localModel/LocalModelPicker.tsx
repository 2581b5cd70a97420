// The local model picker that features with a local mode share: runtime, address and model,
// the model list loaded from the address on every change of mode or address, the choice saved.
import { useEffect, useId } from "react";
import { useQuery } from "@tanstack/react-query";
import { listModels } from "./run";
import { RUNTIMES, saveModelSettings, withRuntime, type ModelSettings, type RuntimeId } from "./settings";
import { pickerTexts as texts } from "./strings";
import "./picker.css";

export interface LocalModelPickerProps {
  settings: ModelSettings;
  onChange(next: ModelSettings): void;
  /** The model list of an address; the client's own by default. */
  list?: (base: string) => Promise<string[]>;
}

function failureText(error: unknown): string {
  const text = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return text.trim() === "" ? texts.noServer : text;
}

export function LocalModelPicker({ settings, onChange, list = listModels }: LocalModelPickerProps) {
  const id = useId();
  const models = useQuery({
    queryKey: ["local-models", settings.mode, settings.baseUrl],
    queryFn: () => list(settings.baseUrl),
    retry: false,
    staleTime: 0,
    gcTime: 0,
  });
  const change = (next: ModelSettings) => {
    saveModelSettings(next);
    onChange(next);
  };
  const names = models.data ?? [];
  useEffect(() => {
    // A saved model the server no longer offers gives way to its first one.
    if (names.length > 0 && !names.includes(settings.model)) change({ ...settings, model: names[0] });
  });
  const shown = names.includes(settings.model) || settings.model === "" ? names : [settings.model, ...names];
  return (
    <div className="local-model-picker">
      <label htmlFor={`${id}-runtime`}>{texts.runtime}</label>
      <select id={`${id}-runtime`} value={settings.runtime} onChange={(e) => change(withRuntime(settings, e.target.value as RuntimeId))}>
        {RUNTIMES.map((r) => (
          <option key={r.id} value={r.id}>
            {r.label}
          </option>
        ))}
      </select>
      <label htmlFor={`${id}-address`}>{texts.address}</label>
      <input id={`${id}-address`} value={settings.baseUrl} spellCheck={false} onChange={(e) => change({ ...settings, baseUrl: e.target.value })} />
      <label htmlFor={`${id}-model`}>{texts.model}</label>
      <select id={`${id}-model`} value={settings.model} disabled={shown.length === 0} onChange={(e) => change({ ...settings, model: e.target.value })}>
        {shown.map((name, i) => (
          <option key={`${i}-${name}`} value={name}>
            {name}
          </option>
        ))}
      </select>
      <p className="local-model-status" role="status">
        {models.isFetching ? texts.loading : models.isError ? failureText(models.error) : names.length === 0 ? texts.noServer : ""}
      </p>
    </div>
  );
}
