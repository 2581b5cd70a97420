// The editable request (`RequestDraft`): new drafts per protocol, drafts of stored requests, the
// unsaved-changes test and the one patch function every edit goes through.
import type { Request } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { freshDraftId } from "./ids";
import { defaultMethod, protocolLabel, type ProtocolLabel } from "./protocol";
import { newRow } from "./rows";
import {
  defaultRequestSettings,
  defaultSoapSettings,
  readRequestSettings,
  withEditorBody,
  writeRequestSettings,
} from "./settings";
import { soapEnvelope } from "./soap";

export interface RequestDraft {
  id: string;
  name: string;
  protocol: ProtocolLabel;
  method: string;
  url: string;
  body: string;
  docsMarkdown: string;
  settingsJson: string;
}

export type DraftPatch = Partial<Omit<RequestDraft, "id">>;

/** The fields of a stored request that a draft is made from. */
export type StoredRequest = Pick<
  Request,
  "id" | "name" | "protocol" | "method" | "url" | "body" | "docsMarkdown" | "settingsJson"
>;

export const untitledRequestName = "Untitled request";

export function displayName(name: string): string {
  const shown = name.replace(/\bREST\b/g, "HTTP").trim();
  return shown === "" ? untitledRequestName : shown;
}

export function newDraft(label: ProtocolLabel = "HTTP"): RequestDraft {
  if (label === "SOAP") return newSoapDraft();
  return {
    id: freshDraftId(),
    name: untitledRequestName,
    protocol: label,
    method: defaultMethod(label),
    url: "",
    body: "",
    docsMarkdown: "",
    settingsJson: writeRequestSettings(defaultRequestSettings()),
  };
}

export function newSoapDraft(): RequestDraft {
  const settings = defaultRequestSettings();
  settings.soap = defaultSoapSettings();
  settings.http.bodyMode = "raw";
  settings.http.rawFormat = "XML";
  settings.http.headers = settings.http.headers.filter((row) => row.key.trim().toLowerCase() !== "content-type");
  return {
    ...newDraft("HTTP"),
    protocol: "SOAP",
    method: "POST",
    body: soapEnvelope("1.1"),
    settingsJson: writeRequestSettings(settings),
  };
}

/** An HTTP draft prepared for server-sent events. */
export function newEventStreamDraft(): RequestDraft {
  const settings = defaultRequestSettings();
  const accept = { ...newRow("Accept"), value: "text/event-stream" };
  const cache = { ...newRow("Cache-Control"), value: "no-cache" };
  settings.http.headers = [accept, cache];
  return { ...newDraft("HTTP"), settingsJson: writeRequestSettings(settings) };
}

export function draftFromRequest(request: StoredRequest): RequestDraft {
  const protocol = protocolLabel(request.protocol);
  return {
    id: request.id,
    name: request.name,
    protocol,
    method: request.method !== "" ? request.method : defaultMethod(protocol),
    url: request.url,
    body: request.body,
    docsMarkdown: request.docsMarkdown,
    settingsJson: request.settingsJson !== "" ? request.settingsJson : "{}",
  };
}

// Compared with the draft the stored record opens as, so a request just opened is never unsaved
// merely because its stored method or settings were empty or its protocol is a number.
export function isUnchanged(draft: RequestDraft, request: StoredRequest): boolean {
  const stored = draftFromRequest(request);
  return (
    draft.body === stored.body &&
    draft.docsMarkdown === stored.docsMarkdown &&
    draft.method === stored.method &&
    draft.name === stored.name &&
    draft.protocol === stored.protocol &&
    draft.settingsJson === stored.settingsJson &&
    draft.url === stored.url
  );
}

/** Every edit of a draft; keeps one body per protocol in the settings' `editorBodies`. */
export function applyDraftPatch(draft: RequestDraft, patch: DraftPatch): RequestDraft {
  let settings = readRequestSettings(patch.settingsJson ?? draft.settingsJson);
  const protocol = patch.protocol ?? draft.protocol;
  const changed = protocol !== draft.protocol;
  if (changed) settings = withEditorBody(settings, draft.protocol, draft.body);
  let body: string;
  if (patch.body !== undefined) body = patch.body;
  else if (changed) body = settings.editorBodies[protocol] ?? "";
  else body = draft.body;
  if (patch.body !== undefined || changed) settings = withEditorBody(settings, protocol, body);
  return { ...draft, ...patch, protocol, body, settingsJson: writeRequestSettings(settings) };
}

/** The patch of choosing a protocol in the selector: its default method, and an envelope for a
 *  SOAP request whose body is blank. */
export function protocolChoicePatch(draft: RequestDraft, label: ProtocolLabel): DraftPatch {
  const patch: DraftPatch = { protocol: label, method: defaultMethod(label) };
  if (label === "SOAP") {
    const settings = readRequestSettings(draft.settingsJson);
    const stored = label !== draft.protocol ? (settings.editorBodies.SOAP ?? "") : draft.body;
    if (stored.trim() === "") patch.body = soapEnvelope("1.1");
  }
  return patch;
}
