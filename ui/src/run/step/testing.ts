// Fixtures of the run tests: stored requests, collections and folders made from plain settings,
// a wait that records what it was asked to wait instead of waiting, and one step run with them.
import { protocolNumber, type ProtocolLabel } from "../../requests/model";
import { runOne } from "./runOne";
import { freshState, type RunCollection, type RunRequest, type StepInput, type Wait } from "./types";

export interface RequestSpec {
  id?: string;
  name?: string;
  protocol?: ProtocolLabel;
  method?: string;
  url?: string;
  body?: string;
  folderId?: string;
  /** Merged over `http` of the settings; `headers` defaults to none. */
  http?: Record<string, unknown>;
  settings?: Record<string, unknown>;
}

let made = 0;

export function storedRequest(spec: RequestSpec): RunRequest {
  made += 1;
  const http = { headers: [], authMode: "No auth", options: { followRedirects: true, resolveVariablesBeforeSend: false, saveResponseHistory: false, validateTlsCertificates: true }, ...spec.http };
  return {
    id: spec.id ?? `r${made}`,
    name: spec.name ?? `Request ${made}`,
    protocol: protocolNumber(spec.protocol ?? "HTTP"),
    method: spec.method ?? "GET",
    url: spec.url ?? "",
    body: spec.body ?? "",
    docsMarkdown: "",
    settingsJson: JSON.stringify({ ...spec.settings, http }),
    folderId: spec.folderId ?? "",
  };
}

export function storedCollection(settings: Record<string, unknown> = {}, name = "Shop"): RunCollection {
  return { id: "c1", name, settingsJson: JSON.stringify(settings) };
}

export const row = (key: string, value: string, enabled = true) => ({ id: key, key, value, description: "", enabled });

export const preRequest = (code: string) => ({ preRequest: code, postResponse: "", packages: [], snippets: [] });
export const postResponse = (code: string) => ({ preRequest: "", postResponse: code, packages: [], snippets: [] });

/** A wait that only records its length; the signal still ends it at once. */
export function recordingWait(): { wait: Wait; waits: number[] } {
  const waits: number[] = [];
  return { waits, wait: async (ms) => void waits.push(ms) };
}

/** One step of `spec` in a fresh state with a recording wait and `tools`; its outcome and the waits. */
export async function recordedStep(spec: RequestSpec, extra: Partial<StepInput>, tools: StepInput["tools"]) {
  const { wait, waits } = recordingWait();
  const outcome = await runOne({
    request: storedRequest(spec),
    collection: storedCollection(),
    folders: [],
    state: freshState(),
    ...extra,
    tools: { wait, ...tools },
  });
  return { ...outcome, waits };
}
