// The module rail and its footer: rail mode, theme switch, the user's initials and the version.
import { isDesktopHost } from "../host/host";
import { ModuleIcon } from "./ModuleIcon";
import type { ModuleDef } from "./modules";
import { initials } from "./people";
import { useShellSession } from "./session";
import { useShellStore } from "./store";
import { texts } from "./strings";
import { displayVersion, versionInfo, versionText } from "./version";

export function Rail({ modules }: { modules: readonly ModuleDef[] }) {
  const active = useShellStore((s) => s.activeModuleId);
  const mode = useShellStore((s) => s.sidebarMode);
  const { setActiveModule, toggleSidebarMode, toggleTheme, openSettingsTab } = useShellStore.getState();
  const session = useShellSession();
  const compact = mode === "compact";
  // Read aloud by name, not by initials.
  const who = session?.user.displayName.trim() || session?.user.email || "";
  const info = versionInfo(isDesktopHost());
  const shown = displayVersion(info.version);

  return (
    <nav className="rail" data-mode={mode} aria-label={texts.rail.label}>
      <ul className="rail-modules">
        {modules.map((m) => (
          <li key={m.id}>
            <button
              type="button"
              className="rail-button"
              data-module={m.id}
              aria-current={active === m.id ? "page" : undefined}
              title={compact ? m.label : m.description}
              onClick={() => setActiveModule(m.id)}
            >
              <ModuleIcon icon={m.icon} />
              <span className="rail-label">{m.label}</span>
              {m.beta && (
                <span className="beta" title={texts.rail.betaTooltip}>
                  {texts.rail.beta}
                </span>
              )}
            </button>
          </li>
        ))}
      </ul>
      <div className="rail-footer">
        <button
          type="button"
          className="rail-tool"
          aria-label={compact ? texts.rail.expand : texts.rail.collapse}
          title={compact ? texts.rail.expandTip : texts.rail.collapseTip}
          onClick={toggleSidebarMode}
        >
          {compact ? "»" : "«"}
        </button>
        <button type="button" className="rail-tool" aria-label={texts.rail.theme} title={texts.rail.theme} onClick={toggleTheme}>
          ◐
        </button>
        <button
          type="button"
          className="user-badge"
          title={session?.user.email ?? ""}
          aria-label={texts.rail.userBadge(who)}
          onClick={() => setActiveModule("settings")}
        >
          {initials(session?.user.displayName ?? "", session?.user.email ?? "")}
        </button>
        <button
          type="button"
          className="version-button"
          aria-label={`${info.productLabel} ${shown}${texts.rail.openAbout}`}
          title={`${versionText(info)}\n${texts.rail.versionDetails}`}
          onClick={() => openSettingsTab("about")}
        >
          {`v${info.version}`}
        </button>
      </div>
    </nav>
  );
}
