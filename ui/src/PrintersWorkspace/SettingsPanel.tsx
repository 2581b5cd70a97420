// Settings: auto refresh, the live stream and the interval for this browser, and the selected
// printer's SSH settings, which keep only the name of a secret the server holds.
import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import type { Printer } from "../gen/movrane/printers/v1/printers_pb.js";
import { userTextOf } from "../server";
import { Select, Text, Toggle } from "./fields";
import { sshAuthModes } from "./machines";
import { showMessage } from "./messages";
import { printersClient, putPrinter } from "./queries";
import type { PrinterScope } from "./scope";
import { defaultSshSettings, intervalLabel, intervalOptions, usePrinterSettings, type SshSettings } from "./settings";
import { isValidPort, parseSshHost, sshEndpoint, sshSavedText } from "./ssh";
import { texts } from "./strings";

const s = texts.settings;

function WorkspaceSettings() {
  const settings = usePrinterSettings();
  const options = intervalOptions(settings.refreshIntervalMs).map((ms) => ({ value: String(ms), label: intervalLabel(ms) }));
  return (
    <section className="printers-panel" aria-labelledby="printers-settings-heading">
      <h2 id="printers-settings-heading">{s.heading}</h2>
      <Toggle label={s.autoRefresh} checked={settings.autoRefreshEnabled} onChange={settings.setAutoRefresh} />
      <Toggle label={s.liveStream} checked={settings.liveStreamEnabled} onChange={settings.setLiveStream} />
      <Select label={s.interval} value={String(settings.refreshIntervalMs)} options={options} onChange={(v) => settings.setRefreshInterval(Number(v))} />
    </section>
  );
}

function SshForm({ scope, printer }: { scope: PrinterScope | null; printer: Printer | null }) {
  const queryClient = useQueryClient();
  const stored = usePrinterSettings((state) => (printer ? state.sshConnections[printer.id] : undefined));
  const setSsh = usePrinterSettings((state) => state.setSsh);
  // Without a printer the form still shows, with the defaults, so Save can say what is missing.
  const [loose, setLoose] = useState<SshSettings>(defaultSshSettings);
  const ssh = printer ? (stored ?? defaultSshSettings()) : loose;
  // The form is made anew for each printer (its key), so the typed port starts from that printer's.
  const [portText, setPortText] = useState(String(ssh.port));
  const [busy, setBusy] = useState(false);
  const change = (patch: Partial<SshSettings>) => (printer ? setSsh(printer.id, patch) : setLoose((v) => ({ ...v, ...patch })));

  async function save() {
    if (busy) return;
    if (scope === null) return showMessage(texts.actionNeedsWorkspace, "error");
    if (printer === null) return showMessage(s.noPrinter, "error");
    const parsed = parseSshHost(ssh.host, printer.baseUrl);
    const port = parsed.port ?? (portText.trim() === "" ? Number.NaN : Number(portText.trim()));
    if (!isValidPort(port)) return showMessage(s.badPort, "error");
    if (parsed.host === "") return showMessage(s.noHost, "error");
    setBusy(true);
    try {
      const reply = await printersClient().savePrinterSshConnection({
        ...scope,
        printerId: printer.id,
        endpoint: sshEndpoint(parsed.host, port),
        username: ssh.username.trim(),
        authMode: ssh.authMode,
        authSecretRef: ssh.keyReference.trim(),
        enabled: ssh.enabled,
        klipperConfigPath: ssh.klipperConfigPath.trim(),
        gcodePath: ssh.gcodePath.trim(),
      });
      if (reply.printer) putPrinter(queryClient, scope, reply.printer);
      showMessage(sshSavedText(reply.probe), reply.probe?.error ? "error" : "success");
    } catch (error) {
      showMessage(userTextOf(error, texts.serverFallback), "error");
    } finally {
      setBusy(false);
    }
  }

  return (
    <section className="printers-panel" aria-labelledby="printers-ssh-heading">
      <h2 id="printers-ssh-heading">{s.sshHeading}</h2>
      {printer && <p className="printers-muted">{s.savingFor(printer.name)}</p>}
      <Toggle label={s.sshEnabled} checked={ssh.enabled} onChange={(enabled) => change({ enabled })} />
      <div className="printers-add-grid">
        <Text label={s.host} value={ssh.host} onChange={(host) => change({ host })} placeholder={s.hostPlaceholder} />
        <Text
          label={s.port}
          value={portText}
          inputMode="numeric"
          onChange={(text) => {
            setPortText(text);
            const port = Number(text);
            // Only a valid port is kept; the field shows what was typed until then.
            if (isValidPort(port)) change({ port });
          }}
        />
        <Text label={s.username} value={ssh.username} onChange={(username) => change({ username })} />
        <Select label={s.authMode} value={ssh.authMode} options={sshAuthModes} onChange={(mode) => change({ authMode: mode === "password" ? "password" : "private_key" })} />
        <Text label={s.keyReference} value={ssh.keyReference} onChange={(keyReference) => change({ keyReference })} placeholder={s.keyReferencePlaceholder} />
        <Text label={s.gcodePath} value={ssh.gcodePath} onChange={(gcodePath) => change({ gcodePath })} />
        <Text label={s.klipperConfigPath} value={ssh.klipperConfigPath} onChange={(klipperConfigPath) => change({ klipperConfigPath })} wide />
      </div>
      <p className="printers-reference-note">{s.referenceOnly}</p>
      <button type="button" className="primary" disabled={busy} onClick={() => void save()}>
        {s.save}
      </button>
    </section>
  );
}

export function SettingsPanel({ scope, printer }: { scope: PrinterScope | null; printer: Printer | null }) {
  return (
    <div className="printers-settings">
      <WorkspaceSettings />
      <SshForm key={printer?.id ?? ""} scope={scope} printer={printer} />
    </div>
  );
}
