// The request body: the body editor (text with Beautify for JSON, whose failure keeps the text and
// says why on the status line) that every protocol's body tab shows, and the HTTP Body tab around
// it with the body type and the raw format.
import { prettyJsonWithVariables, type ProtocolLabel, type RequestSettings } from "../../requests/model";
import { setStatus } from "../store";
import { TextArea } from "./fields";
import type { EditorPanelProps } from "./registry";
import { bodyTexts } from "./strings";

export const bodyModes = ["none", "form-data", "x-www-form-urlencoded", "raw", "binary"] as const;
export const rawFormats = ["Text", "JavaScript", "JSON", "HTML", "XML"] as const;

/** Two-space JSON of the body; on a parse error the text stays and the status line says why. */
export function beautifyJson(text: string, apply: (pretty: string) => void): void {
  try {
    apply(prettyJsonWithVariables(text));
    setStatus(bodyTexts.beautified, "success");
  } catch (error) {
    setStatus(bodyTexts.notJson(error instanceof Error ? error.message : String(error)), "error");
  }
}

export interface BodyEditorProps {
  value: string;
  onChange(value: string): void;
  /** Offer Beautify (the body is JSON). */
  json: boolean;
  label?: string;
  placeholder?: string;
}

export function BodyEditor({ value, onChange, json, label = bodyTexts.body, placeholder }: BodyEditorProps) {
  return (
    <div className="body-editor">
      {json && (
        <div className="panel-toolbar">
          <button type="button" onClick={() => beautifyJson(value, onChange)}>
            {bodyTexts.beautify}
          </button>
        </div>
      )}
      <TextArea className="code" label={label} placeholder={placeholder} value={value} rows={14} onChange={onChange} language={json ? "json" : "plain"} />
    </div>
  );
}

/** Whether the protocol's body is JSON as its settings stand. */
export function isJsonBody(protocol: ProtocolLabel, settings: RequestSettings): boolean {
  switch (protocol) {
    case "gRPC":
    case "MCP":
      return true;
    case "Kafka":
      return settings.kafka.serializer === "json";
    case "MQTT":
      return settings.mqtt.payloadFormat === "json";
    case "RabbitMQ":
      return settings.rabbitmq.payloadFormat === "json";
    case "NATS":
      return settings.nats.payloadFormat === "json";
    case "WebSocket":
      return settings.websocket.messageType === "json";
    case "GraphQL":
      return false;
    default:
      return settings.http.bodyMode === "raw" && settings.http.rawFormat === "JSON";
  }
}

/** The body tab of a protocol whose own form is not built: the body editor alone. */
export function MessageBodyPanel({ draft, settings, onPatch }: EditorPanelProps) {
  return <BodyEditor value={draft.body} json={isJsonBody(draft.protocol, settings)} onChange={(body) => onPatch({ body })} />;
}

export function HttpBodyPanel({ draft, settings, onPatch, onSettings }: EditorPanelProps) {
  const mode = settings.http.bodyMode;
  const setHttp = (change: Partial<RequestSettings["http"]>) => onSettings((s) => ({ ...s, http: { ...s.http, ...change } }));
  return (
    <div className="body-panel">
      <div className="panel-toolbar">
        <label className="inline-field">
          {bodyTexts.bodyType}
          <select value={mode} onChange={(event) => setHttp({ bodyMode: event.target.value })}>
            {[...new Set([...bodyModes, mode])].map((m) => (
              <option key={m} value={m}>
                {m}
              </option>
            ))}
          </select>
        </label>
        {mode === "raw" && (
          <label className="inline-field">
            {bodyTexts.rawFormat}
            <select value={settings.http.rawFormat} onChange={(event) => setHttp({ rawFormat: event.target.value })}>
              {[...new Set([...rawFormats, settings.http.rawFormat])].map((f) => (
                <option key={f} value={f}>
                  {f}
                </option>
              ))}
            </select>
          </label>
        )}
      </div>
      {mode === "none" ? (
        <p className="panel-empty">{bodyTexts.none}</p>
      ) : mode === "binary" ? (
        <BodyEditor value={draft.body} json={false} label={bodyTexts.binary} placeholder={bodyTexts.binary} onChange={(body) => onPatch({ body })} />
      ) : mode === "raw" ? (
        <BodyEditor value={draft.body} json={settings.http.rawFormat === "JSON"} onChange={(body) => onPatch({ body })} />
      ) : (
        <BodyEditor value={draft.body} json={false} placeholder={bodyTexts.formFields} onChange={(body) => onPatch({ body })} />
      )}
    </div>
  );
}
