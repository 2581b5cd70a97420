// The settings card "Share with AI (MCP)" of a browser page: the switch that pairs with the
// command-line agent and turns sharing on, the switch that keeps secrets in, and one status line.
import { useState, type ReactNode } from "react";
import { enableSharing } from "./share";
import { readShareSettings, writeShareSettings } from "./settings";
import { card } from "./strings";

type Progress = { step: "looking" } | { step: "code"; code: string } | { step: "failed"; message: string } | null;

function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function statusLine(progress: Progress, enabled: boolean): ReactNode {
  if (progress?.step === "looking") return card.looking;
  if (progress?.step === "code") {
    return (
      <>
        {card.approveBefore}
        <strong className="share-card-code">{progress.code}</strong>
        {card.approveMiddle}
        <code>{card.agentCommand}</code>
        {card.approveAfter}
      </>
    );
  }
  if (progress?.step === "failed") return progress.message;
  if (enabled) {
    return (
      <>
        {card.onBefore}
        <code>{card.onTool}</code>
        {card.onAfter}
      </>
    );
  }
  return (
    <>
      {card.offBefore}
      <code>{card.agentCommand}</code>
      {card.offMiddle}
      <code>{card.mcpCommand}</code>
      {card.offAfter}
    </>
  );
}

export function ShareWithAiCard() {
  const [settings, setSettings] = useState(readShareSettings);
  const [enabling, setEnabling] = useState(false);
  const [progress, setProgress] = useState<Progress>(null);

  const turn = (on: boolean) => {
    if (!on) {
      writeShareSettings({ ...readShareSettings(), enabled: false });
      setSettings(readShareSettings());
      setProgress(null);
      return;
    }
    setEnabling(true);
    setProgress({ step: "looking" });
    enableSharing((code) => setProgress({ step: "code", code })).then(
      () => setProgress(null),
      (error: unknown) => setProgress({ step: "failed", message: failureText(error) }),
    ).finally(() => {
      setSettings(readShareSettings());
      setEnabling(false);
    });
  };

  const include = (on: boolean) => {
    writeShareSettings({ ...readShareSettings(), includeSecrets: on });
    setSettings(readShareSettings());
  };

  return (
    <section className="settings-card share-card" aria-labelledby="share-card-title">
      <h3 id="share-card-title">{card.title}</h3>
      <p className="settings-card-description">{card.description}</p>
      <label className="switch-row">
        <input type="checkbox" role="switch" checked={settings.enabled || enabling} disabled={enabling} onChange={(e) => turn(e.target.checked)} />
        <span>{card.share}</span>
      </label>
      <label className="switch-row">
        <input type="checkbox" role="switch" checked={settings.includeSecrets} onChange={(e) => include(e.target.checked)} />
        <span>
          {card.includeBefore}
          <code>{card.includeVariables}</code>
          {card.includeAfter}
        </span>
      </label>
      <p className={progress?.step === "failed" ? "settings-card-status settings-card-failed" : "settings-card-status"} role="status">
        {statusLine(progress, settings.enabled)}
      </p>
    </section>
  );
}
