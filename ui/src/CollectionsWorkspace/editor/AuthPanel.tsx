// The Authorization tab: the mode and the fields it uses, with the notes that say what a mode does
// on this protocol, and for OAuth 2.0 the token flow. One component over an auth value, so the
// request tab and the collection and folder pages share it.
import { useState } from "react";
import { authModes, authModeFields, defaultOAuth2Settings, type AuthFields, type OAuth2Settings, type ProtocolLabel } from "../../requests/model";
import { expiryLabel, getOAuth2Token, grantTypes, inertAuthModes, inertModeText, ntlmNoteText, type AuthMode } from "../../requests/auth";
import { route } from "../../requests/roads";
import { hostAuthorize } from "../../host/services";
import { resolveTemplates } from "../../run/templates";
import { LineField } from "./fields";
import type { EditorPanelProps } from "./registry";
import { authTexts } from "./strings";

export interface AuthValue {
  mode: string;
  fields: AuthFields;
}

export interface AuthPanelProps {
  value: AuthValue;
  onChange(value: AuthValue): void;
  protocol: ProtocolLabel;
  /** What "Inherit auth" means where the panel is mounted. */
  inheritText?: string;
  /** Resolves the variables of the token flow's fields. */
  resolve(text: string): string;
}

type TextField = Exclude<keyof AuthFields, "oauth2">;
const keyAndSecretModes: readonly string[] = ["OAuth 1.0", "Hawk authentication", "Akamai EdgeGrid", "ASAP (Atlassian)"];

function fieldLabel(mode: string, field: TextField): string {
  if (keyAndSecretModes.includes(mode)) {
    if (field === "basicUsername") return authTexts.fields.key;
    if (field === "basicPassword") return authTexts.fields.secret;
  }
  return authTexts.fields[field];
}

/** The sentences under the fields of a mode, on this protocol. */
export function modeNotes(mode: string, protocol: ProtocolLabel, inheritText: string = authTexts.inherit): string[] {
  const grpc = protocol === "gRPC";
  switch (mode) {
    case "Inherit auth":
      return [inheritText];
    case "No auth":
      return [];
    case "Bearer token":
    case "JWT Bearer":
    case "OAuth 2.0":
      return [grpc ? authTexts.bearer.grpc : authTexts.bearer.http, authTexts.vault];
    case "Basic auth":
      return [grpc ? authTexts.basic.grpc : authTexts.basic.http, authTexts.vault];
    case "NTLM authentication":
      return [ntlmNoteText, authTexts.vault];
    case "AWS signature":
      return grpc ? [authTexts.awsGrpc, authTexts.vault] : [authTexts.vault];
    case "mTLS certificate":
      return [authTexts.mtls];
    default:
      return inertAuthModes.includes(mode as AuthMode) ? [inertModeText, authTexts.vault] : [authTexts.vault];
  }
}

function OAuth2Block({ value, onChange, resolve }: Pick<AuthPanelProps, "value" | "onChange" | "resolve">) {
  const [busy, setBusy] = useState(false);
  const [outcome, setOutcome] = useState<{ text: string; error: boolean } | null>(null);
  const oauth2 = value.fields.oauth2 ?? defaultOAuth2Settings();
  const set = (change: Partial<OAuth2Settings>) => onChange({ ...value, fields: { ...value.fields, oauth2: { ...oauth2, ...change } } });
  const text = (field: keyof OAuth2Settings & string, label: string, placeholder?: string) => (
    <label className="stacked-field">
      {label}
      <LineField label={label} placeholder={placeholder} value={String(oauth2[field])} onChange={(v) => set({ [field]: v })} />
    </label>
  );
  const getToken = async () => {
    setBusy(true);
    setOutcome(null);
    try {
      const result = await getOAuth2Token(value.fields.oauth2, resolve, (input) => route(input), hostAuthorize());
      onChange({ ...value, fields: { ...value.fields, bearerToken: result.bearerToken, oauth2: result.oauth2 } });
      setOutcome({ text: result.message, error: false });
    } catch (error) {
      setOutcome({ text: error instanceof Error ? error.message : String(error), error: true });
    } finally {
      setBusy(false);
    }
  };
  const expiry = expiryLabel(oauth2.expiresAt, Date.now());
  return (
    <fieldset className="panel-card oauth2">
      <div className="form-grid">
        <label className="stacked-field">
          {authTexts.oauth2.grantType}
          <select value={oauth2.grantType} onChange={(event) => set({ grantType: event.target.value })}>
            {grantTypes.map((grant) => (
              <option key={grant.value} value={grant.value}>
                {grant.label}
              </option>
            ))}
          </select>
        </label>
        {oauth2.grantType === "authorization_code" && text("authUrl", authTexts.oauth2.authUrl)}
        {text("tokenUrl", authTexts.oauth2.tokenUrl)}
        {text("clientId", authTexts.oauth2.clientId)}
        {text("clientSecret", authTexts.oauth2.clientSecret)}
        {text("scope", authTexts.oauth2.scope, authTexts.oauth2.scopePlaceholder)}
        {text("audience", authTexts.oauth2.audience)}
        {oauth2.grantType === "password" && text("username", authTexts.oauth2.username)}
        {oauth2.grantType === "password" && text("password", authTexts.oauth2.password)}
        {oauth2.grantType === "authorization_code" && text("callbackUrl", authTexts.oauth2.callbackUrl)}
        {oauth2.grantType === "refresh_token" && text("refreshToken", authTexts.oauth2.refreshToken)}
        <label className="stacked-field">
          {authTexts.oauth2.clientAuth}
          <select value={oauth2.clientAuth === "body" ? "body" : "basic"} onChange={(event) => set({ clientAuth: event.target.value })}>
            <option value="basic">{authTexts.oauth2.clientAuthChoices.basic}</option>
            <option value="body">{authTexts.oauth2.clientAuthChoices.body}</option>
          </select>
        </label>
      </div>
      {oauth2.grantType === "authorization_code" && (
        <label className="setting-check">
          <input type="checkbox" checked={oauth2.usePkce} onChange={(event) => set({ usePkce: event.target.checked })} /> {authTexts.oauth2.usePkce}
        </label>
      )}
      <div className="panel-toolbar">
        <button type="button" className="primary" disabled={busy} onClick={() => void getToken()}>
          {busy ? authTexts.oauth2.gettingToken : authTexts.oauth2.getToken}
        </button>
        {expiry && <span className="token-expiry">{expiry}</span>}
      </div>
      {outcome && (
        <p className={outcome.error ? "panel-error" : "panel-note"} role="status">
          {outcome.text}
        </p>
      )}
    </fieldset>
  );
}

export function AuthPanel({ value, onChange, protocol, inheritText, resolve }: AuthPanelProps) {
  const mode = (authModes as readonly string[]).includes(value.mode) ? value.mode : "Inherit auth";
  // The API key's name is no secret of the mode, but the key needs it.
  const fields = [...(mode === "API key" ? ["apiKeyName"] : []), ...(authModeFields[mode as AuthMode] ?? [])] as TextField[];
  const setField = (field: TextField, text: string) => onChange({ ...value, fields: { ...value.fields, [field]: text } });
  return (
    <div className="auth-panel">
      <label className="stacked-field">
        {authTexts.mode}
        <select value={mode} onChange={(event) => onChange({ ...value, mode: event.target.value })}>
          {authModes.map((m) => (
            <option key={m} value={m}>
              {m}
            </option>
          ))}
        </select>
      </label>
      {fields.length > 0 && (
        <div className="form-grid">
          {fields.map((field) => (
            <label key={field} className="stacked-field">
              {fieldLabel(mode, field)}
              <LineField
                label={fieldLabel(mode, field)}
                placeholder={
                  field === "mtlsCertificateRef" ? authTexts.mtlsPlaceholder : field === "awsSessionToken" ? authTexts.sessionTokenPlaceholder : undefined
                }
                value={value.fields[field]}
                onChange={(text) => setField(field, text)}
              />
            </label>
          ))}
          {mode === "API key" && protocol !== "gRPC" && (
            <label className="stacked-field">
              {authTexts.fields.apiKeyPlacement}
              <select value={value.fields.apiKeyPlacement === "query" ? "query" : "header"} onChange={(event) => setField("apiKeyPlacement", event.target.value)}>
                <option value="header">{authTexts.placement.header}</option>
                <option value="query">{authTexts.placement.query}</option>
              </select>
            </label>
          )}
        </div>
      )}
      {mode === "OAuth 2.0" && <OAuth2Block value={{ mode, fields: value.fields }} onChange={onChange} resolve={resolve} />}
      {modeNotes(mode, protocol, inheritText).map((note) => (
        <p key={note} className="field-hint">
          {note}
        </p>
      ))}
    </div>
  );
}

export function RequestAuthPanel({ draft, settings, onSettings, variables }: EditorPanelProps) {
  return (
    <AuthPanel
      value={{ mode: settings.http.authMode, fields: settings.http.auth }}
      protocol={draft.protocol}
      resolve={(text) => resolveTemplates(text, variables())}
      onChange={({ mode, fields }) => onSettings((s) => ({ ...s, http: { ...s.http, authMode: mode, auth: fields } }))}
    />
  );
}
