// The desktop's server line and the form that points the interface at a self-hosted server
// (checked with a "/health" request first) or back at the cloud; either change reloads the page.
import { useEffect, useRef, useState } from "react";
import { checkServerAddress, serverBaseUrl, serverUrlKey, withoutTrailingSlashes } from "../address";
import { buildInputs } from "../build";
import { clearStoredSession } from "../session";
import { readStored, removeStored, writeStored } from "../storage";
import { displayAddress } from "./rules";
import { server } from "./strings";

export const healthTimeoutMs = 8_000;

function cloudAddress(): string {
  return withoutTrailingSlashes(buildInputs.cloudApiUrl);
}

/** The self-hosted address in use, or null for the cloud. */
function selfHosted(): string | null {
  const stored = readStored(serverUrlKey);
  if (stored === null) return null;
  const check = checkServerAddress(stored);
  return check.ok && check.url !== cloudAddress() ? check.url : null;
}

function switchTo(address: string | null) {
  if (address === null || address === cloudAddress()) removeStored(serverUrlKey);
  else writeStored(serverUrlKey, address);
  clearStoredSession();
  location.reload();
}

export async function answersHealth(address: string, fetchFn: typeof fetch = fetch): Promise<boolean> {
  try {
    const response = await fetchFn(`${address}/health`, { signal: AbortSignal.timeout(healthTimeoutMs) });
    return response.ok;
  } catch {
    return false;
  }
}

export function ServerLine() {
  const current = selfHosted();
  const [open, setOpen] = useState(false);
  const [text, setText] = useState(current ?? "");
  const [error, setError] = useState("");
  const [checking, setChecking] = useState(false);
  // Opening the form takes the focus to its field; closing it, back to "Change".
  const field = useRef<HTMLInputElement>(null);
  const change = useRef<HTMLButtonElement>(null);
  const toggled = useRef(false);
  useEffect(() => {
    if (!toggled.current) return;
    (open ? field.current : change.current)?.focus();
  }, [open]);
  const toggle = (next: boolean) => {
    toggled.current = true;
    setOpen(next);
  };

  if (!open) {
    return (
      <p className="signin-server">
        {server.line(current === null ? server.cloud : displayAddress(current))}{" "}
        <button ref={change} type="button" className="signin-link" onClick={() => toggle(true)}>
          {server.change}
        </button>
      </p>
    );
  }

  const connect = async () => {
    setError("");
    const check = checkServerAddress(text);
    if (!check.ok) return setError(check.message);
    if (check.url === serverBaseUrl()) return toggle(false);
    setChecking(true);
    const ok = await answersHealth(check.url);
    setChecking(false);
    if (!ok) return setError(server.noAnswer(displayAddress(check.url)));
    switchTo(check.url);
  };

  return (
    <form
      className="signin-server-form"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        if (!checking) void connect();
      }}
    >
      <label>
        {server.label}
        <input
          ref={field}
          placeholder={server.example}
          aria-invalid={error !== "" || undefined}
          aria-describedby={error !== "" ? "signin-server-error" : undefined}
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
      </label>
      {error !== "" && (
        <p className="signin-error" role="alert" id="signin-server-error">
          {error}
        </p>
      )}
      <button type="submit" disabled={checking}>
        {checking ? server.checking : server.connect}
      </button>
      {current !== null && (
        <button type="button" onClick={() => switchTo(null)}>
          {server.useCloud}
        </button>
      )}
      <button
        type="button"
        onClick={() => {
          toggle(false);
          setError("");
        }}
      >
        {server.cancel}
      </button>
    </form>
  );
}
