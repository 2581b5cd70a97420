// Home: the greeting, how far start-up has come (with the slow mark after six seconds), the
// modules the user may open, the start-up checks and a summary of the session.
import { useEffect, useState } from "react";
import { ModuleIcon } from "../shell/ModuleIcon";
import { greeting, roleWords } from "../shell/people";
import { useShellSession } from "../shell/session";
import { useShellStore } from "../shell/store";
import { countOf, texts as shellTexts } from "../shell/strings";
import { useRail } from "../shell/useRail";
import { checkDefs, progressOf, readyChecks, slowMarkMs } from "./checks";
import { texts as h } from "./strings";
import { home } from "./workspace";

/**
 * The slow mark: set 6,000 ms after Home shows (or after a recheck) while the checks are not
 * complete yet. Checks that complete first stop its timer, so nothing that was quick is ever
 * called slow; a mark set before they completed stays until the next recheck.
 */
function useSlowMark(nonce: number, complete: boolean): boolean {
  const [slow, setSlow] = useState<{ nonce: number; slow: boolean }>({ nonce, slow: false });
  useEffect(() => {
    if (complete) return;
    const timer = setTimeout(() => setSlow({ nonce, slow: true }), slowMarkMs);
    return () => clearTimeout(timer);
  }, [nonce, complete]);
  return slow.nonce === nonce && slow.slow;
}

export default function HomeWorkspace() {
  const session = useShellSession();
  const nonce = useShellStore((s) => s.startupNonce);
  const moduleVisibilityLoaded = useShellStore((s) => s.moduleVisibilityLoaded);
  const workspacesLoaded = useShellStore((s) => s.workspacesLoaded);
  const userMap = useShellStore((s) => s.moduleVisibility);
  const workspaces = useShellStore((s) => s.workspaces);
  const activeId = useShellStore((s) => s.activeWorkspaceId);
  const { refreshStartup, setActiveModule } = useShellStore.getState();
  const ready = readyChecks({ session, moduleVisibilityLoaded, userMap, workspacesLoaded, workspaces });
  const slow = useSlowMark(nonce, Object.values(ready).every(Boolean));
  const progress = progressOf(ready, slow);
  const offered = useRail().filter((m) => m.id !== home.id);
  const withViews = offered.filter((m) => !m.placeholder).length;
  const activeName = workspaces.find((w) => w.id === activeId)?.name ?? "";
  const permissions = session?.permissions ?? [];
  const role = permissions.includes("*") ? h.footer.fullAccess : session?.roles[0] ? roleWords(session.roles[0]) : h.footer.member;

  return (
    <div className="home">
      <section className="home-hero">
        <h1>{greeting(session?.user.displayName ?? "", session?.user.email ?? "")}</h1>
        <p>{progress.complete ? h.ready : h.preparing}</p>
        <div className="home-progress">
          <div role="progressbar" aria-label={h.progressLabel} aria-valuemin={0} aria-valuemax={100} aria-valuenow={progress.percent}>
            <span style={{ width: `${progress.percent}%` }} />
          </div>
          <span className="home-percent">{`${progress.percent}%`}</span>
        </div>
        <p className="home-status" role="status">
          {progress.status}
        </p>
        {!progress.complete && (
          <button type="button" onClick={refreshStartup}>
            {h.retry}
          </button>
        )}
        {progress.complete && offered.length > 0 && (
          <button type="button" className="primary" onClick={() => setActiveModule(offered[0].id)}>
            {`${h.continueTo}${offered[0].label}`}
          </button>
        )}
      </section>

      <section className="home-modules">
        <h2>
          {h.yourModules} <span className="home-count">{`${countOf(withViews, "module", "modules")}${h.modulesSuffix}`}</span>
        </h2>
        {offered.length === 0 ? (
          <div className="home-empty">
            <p>{h.noModules}</p>
            <p>{progress.statuses.moduleAccess === "ready" ? h.askAdmin : h.stillResolving}</p>
          </div>
        ) : (
          <ul className="home-cards">
            {offered.map((m) => (
              <li key={m.id}>
                <button type="button" className="home-card" data-module={m.id} onClick={() => setActiveModule(m.id)}>
                  <ModuleIcon icon={m.icon} />
                  <strong>{m.label}</strong>
                  <span>{m.description}</span>
                  <em>{progress.complete ? h.cardReady : h.cardSyncing}</em>
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>

      <section className="home-checks">
        <h2>{h.startupChecks}</h2>
        <button type="button" onClick={refreshStartup}>
          {h.recheck}
        </button>
        <ul>
          {checkDefs.map((c) => {
            const status = progress.statuses[c.id];
            return (
              <li key={c.id} data-check={c.id} data-status={status}>
                <span className="check-label">{c.label}</span>
                <span className="check-detail">{c.details[status]}</span>
                <span className="check-mark">{status === "ready" ? "✓" : status === "local" ? h.local : <span className="spinner" aria-hidden="true" />}</span>
              </li>
            );
          })}
        </ul>
        <p className="home-protected">
          <strong>{h.protectedTitle}</strong> {h.protectedText}
        </p>
      </section>

      <dl className="home-footer">
        <div>
          <dt>{h.footer.auth}</dt>
          <dd>{(session?.accessToken ?? "") !== "" ? h.footer.active : h.footer.signedOut}</dd>
        </div>
        <div>
          <dt>{h.footer.organization}</dt>
          <dd>{session?.organizationName || activeName || shellTexts.picker.fallbackName}</dd>
        </div>
        <div>
          <dt>{h.footer.role}</dt>
          <dd>{role}</dd>
        </div>
        <div>
          <dt>{h.footer.modules}</dt>
          <dd>{withViews}</dd>
        </div>
        <div>
          <dt>{h.footer.sync}</dt>
          <dd>{progress.complete ? h.footer.ready : `${progress.percent}%`}</dd>
        </div>
      </dl>
    </div>
  );
}
