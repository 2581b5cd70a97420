// The title bar's workspace picker: search, create, open, rename and delete, with links to the
// workspace settings, invitations and signing out.
import { useEffect, useRef, useState } from "react";
import { userTextOf } from "../server";
import { ask } from "./ask";
import { useEscape } from "./escape";
import { workspaceClient } from "../server/coreClients";
import { openWorkspace } from "./routeSync";
import { signOutEverywhereFromShell, useShellSession } from "./session";
import { useShellStore } from "./store";
import { texts } from "./strings";
import { fromServerWorkspace, localWorkspacePrefix, mayManage, owns, type WorkspaceRecord } from "./workspaces";

const t = texts.picker;

function matches(w: WorkspaceRecord, search: string): boolean {
  const needle = search.trim().toLowerCase();
  if (needle === "") return true;
  return [w.name, w.description, w.organizationId].some((field) => field.toLowerCase().includes(needle));
}

export function Picker() {
  const session = useShellSession();
  const workspaces = useShellStore((s) => s.workspaces);
  const activeId = useShellStore((s) => s.activeWorkspaceId);
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const [busy, setBusy] = useState(false);
  const deleting = useRef(false);
  const box = useRef<HTMLDivElement>(null);
  const organizationId = session?.organizationId ?? "";
  const person = { userId: session?.user.id ?? "", email: session?.user.email ?? "" };
  const active = workspaces.find((w) => w.id === activeId);
  const buttonName = active?.name || session?.organizationName || t.fallbackName;

  const button = useRef<HTMLButtonElement>(null);
  const searchField = useRef<HTMLInputElement>(null);
  // Closed by the keyboard or by a choice, the focus goes back to the picker's button.
  const closeToButton = () => {
    setOpen(false);
    button.current?.focus();
  };
  useEscape(open, closeToButton);
  useEffect(() => {
    if (!open) return;
    const onDown = (event: PointerEvent) => {
      const target = event.target as Node;
      // The confirmation dialog sits in its own root; pressing it must not close the picker.
      if (box.current?.contains(target) || (target instanceof Element && target.closest(".ask-root"))) return;
      setOpen(false);
    };
    document.addEventListener("pointerdown", onDown);
    return () => document.removeEventListener("pointerdown", onDown);
  }, [open]);

  const store = useShellStore.getState;

  async function create() {
    if (organizationId === "" || busy) return;
    const name = search.trim() || t.newWorkspace;
    setBusy(true);
    try {
      const { workspace } = await workspaceClient().createWorkspace({ organizationId, name, description: "" });
      if (!workspace) throw new Error(t.createFailedFallback);
      const record = fromServerWorkspace(workspace);
      store().upsertWorkspace(record);
      openWorkspace(record.id);
    } catch (error) {
      // The workspace still exists here, so the user is told it lives on this computer only.
      const local = store().createWorkspace(name, "", person.userId);
      openWorkspace(local.id);
      store().setGlobalMessage({
        title: t.createdLocallyTitle,
        description: userTextOf(error, t.createFailedFallback),
        tone: "warning",
      });
    } finally {
      setBusy(false);
      setSearch("");
      closeToButton();
    }
  }

  async function remove(w: WorkspaceRecord) {
    if (deleting.current || !owns(w, person)) return;
    const confirmed = await ask(w.name, {
      title: t.deleteTitle,
      description: t.deleteBody,
      cancelLabel: t.cancel,
      confirmLabel: t.deleteConfirm,
      danger: true,
    });
    if (!confirmed || deleting.current) return;
    // The row and its button are about to go; the focus waits in the search field meanwhile.
    searchField.current?.focus();
    deleting.current = true;
    try {
      if (!w.id.startsWith(localWorkspacePrefix)) {
        await workspaceClient().deleteWorkspace({ id: w.id, organizationId });
      }
      store().deleteWorkspace(w.id);
    } catch (error) {
      store().setGlobalMessage({
        title: t.deleteFailedTitle,
        description: userTextOf(error, t.deleteFailedFallback),
        steps: [...t.deleteFailedSteps],
        tone: "error",
      });
    } finally {
      deleting.current = false;
    }
  }

  const shown = workspaces.filter((w) => matches(w, search));

  return (
    <div
      className="picker"
      ref={box}
      onBlur={(event) => {
        if (!open) return;
        // Where the focus went: to something outside, it closes. A confirmation over it, the
        // page's body (a press outside closes it by itself) or another window (the focus stays
        // where it was) leave it open. Without a related target, look once the move is done.
        const decide = (next: Element | null) => {
          if (!next || next === document.body) return;
          if (!box.current?.contains(next) && !next.closest("[aria-modal='true']")) setOpen(false);
        };
        if (event.relatedTarget instanceof Element) decide(event.relatedTarget);
        else setTimeout(() => decide(document.activeElement));
      }}
    >
      <button ref={button} type="button" className="picker-button" aria-expanded={open} aria-haspopup="dialog" onClick={() => setOpen(!open)}>
        {buttonName}
      </button>
      {open && (
        <div className="picker-popover" role="dialog" aria-label={t.fallbackName}>
          <div className="picker-search">
            <input
              ref={searchField}
              type="search"
              autoFocus
              placeholder={t.search}
              aria-label={t.search}
              value={search}
              onChange={(e) => setSearch(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter" && !e.nativeEvent.isComposing) {
                  e.preventDefault();
                  void create();
                }
              }}
            />
            <button type="button" className="primary" disabled={organizationId === "" || busy} onClick={() => void create()}>
              {t.create}
            </button>
          </div>
          <ul className="picker-list">
            {shown.map((w) => (
              <li key={w.id} data-workspace={w.id} aria-current={w.id === activeId ? "true" : undefined}>
                <button
                  type="button"
                  className="picker-row"
                  onClick={() => {
                    openWorkspace(w.id);
                    closeToButton();
                  }}
                >
                  <span className="picker-name">{w.name}</span>
                  {w.description && <span className="picker-description">{w.description}</span>}
                </button>
                {mayManage(w, person) && (
                  <button
                    type="button"
                    className="icon"
                    aria-label={`${t.rename} ${w.name}`}
                    title={t.rename}
                    onClick={() => {
                      store().setActiveWorkspace(w.id);
                      store().openSettingsTab("workspaces");
                      setOpen(false);
                    }}
                  >
                    ✎
                  </button>
                )}
                {owns(w, person) && (
                  <button type="button" className="icon danger" aria-label={`${t.remove} ${w.name}`} title={t.remove} onClick={() => void remove(w)}>
                    <svg width={14} height={14} viewBox="0 0 24 24" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round">
                      <path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v6M14 11v6" />
                    </svg>
                  </button>
                )}
              </li>
            ))}
          </ul>
          {shown.length === 0 && <p className="picker-empty">{t.noneFound}</p>}
          <div className="picker-links">
            <button type="button" onClick={() => (store().setActiveModule("settings"), setOpen(false))}>
              {t.viewAll}
            </button>
            <button type="button" onClick={() => (store().openSettingsTab("invite"), setOpen(false))}>
              {t.invite}
            </button>
            <button type="button" onClick={() => void signOutEverywhereFromShell()}>
              {t.signOut}
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
