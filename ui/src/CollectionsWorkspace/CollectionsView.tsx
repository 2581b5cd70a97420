// The Collections workspace view: the tree beside the open request tabs, the status line, and the
// dialogs. Its state lives in the workspace store, so the shell may recreate the view freely.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { Request } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import {
  displayName,
  draftFromRequest,
  newDraft,
  newEventStreamDraft,
  newRequestMenuOrder,
  eventStreamEntry,
  type NewRequestEntry,
  type ProtocolLabel,
} from "../requests/model";
import { useSession } from "../server/auth/store";
import { ask } from "../shell/ask";
import { currentLocation, navigate, shareFragment } from "../shell/routes";
import { mayShow } from "../shell/modules";
import { useRail } from "../shell/useRail";
import { collectionsPath, isUuid, parse, workspacePath } from "./routes";
import type { WorkspaceViewProps } from "../shell/workspace";
import type { ActionHost } from "./actions";
import { CommentsDialog } from "./CommentsDialog";
import { ConflictDialog } from "./ConflictDialog";
import { DiagnosticsDrawer } from "./DiagnosticsDrawer";
import { EnvironmentBar, EnvironmentSide } from "./environments/Environments";
import { togglePanel, useEnvironmentPanel } from "./environments/selection";
import { environmentGroupsQuery, environmentsQuery, useTree } from "./data";
import { defaultTab, editorTabFor } from "./editor/tabs";
import { HistoryDialog } from "./HistoryDialog";
import { followStored, useChangeFeed } from "./live";
import { usePresence } from "./presence";
import { openingFor, sharedItem } from "./opening";
import {
  type Context,
  type TreeItem,
  canWrite,
  createCollection,
  createFolder,
  deleteItem,
  performMove,
  reloadTheirs,
  renameItem,
  saveRequest,
  saveResolved,
} from "./operations";
import { RenameDialog } from "./RenameDialog";
import { sendRequest } from "./send/dispatch";
import { registerShortcut, handleKey, shortcutsHeld, usesCmd } from "./shortcuts";
import { ShortcutsDialog } from "./ShortcutsDialog";
import { shownTabs } from "./editor/registry";
import { ShareDialog } from "./ShareDialog";
import { TrashDialog } from "./TrashDialog";
import { RequestPane } from "./RequestPane";
import {
  closeConflictDialog,
  closeTab,
  enterWorkspace,
  markLoaded,
  openTab,
  putDraft,
  reportServerError,
  restoreUnsaved,
  selectItem,
  setActiveTab,
  setDrawer,
  setStatus,
  setTarget,
  storedView,
  toggleNode,
  useCollectionsStore,
  viewOf,
} from "./store";
import { createTexts, deleteTexts, openTexts, operationTexts, treeTexts, type ItemKind } from "./strings";
import { Tree } from "./Tree";
import { type DragItem, type DropTarget, type TreeFilter, buildTree, movePlan, requestsUnder, shownFromRequest, treeIndex, visibleTree } from "./tree";

// The Flows workspace's tree action ("Create flow") registers itself.
import "../DesktopFlowsWorkspace/createFlowAction";
import "./response/register";
import "./collections.css";



type Dialog =
  | { kind: "rename"; item: TreeItem; name: string }
  | { kind: "history"; request: Request }
  | { kind: "trash" }
  | { kind: "share"; item: TreeItem; name: string }
  | { kind: "comments"; id: string }
  | null;

function useEnvironmentLists(organizationId: string, workspaceId: string): void {
  useQuery(environmentGroupsQuery(organizationId, workspaceId));
  useQuery(environmentsQuery(organizationId, workspaceId));
}

function wantedFromAddress(workspaceId: string): { kind: string; id: string; tab: string } | null {
  const route = parse(currentLocation());
  if (route.kind !== "workspace" || route.workspaceId !== workspaceId || route.resource === null) return null;
  return { kind: route.resource.kind, id: route.resource.id, tab: route.tab };
}

export default function CollectionsView({ workspaceId }: WorkspaceViewProps) {
  const organizationId = useSession((s) => s.session?.organizationId ?? "");
  const userId = useSession((s) => s.session?.user.id ?? "");
  const client = useQueryClient();
  const context: Context = useMemo(() => ({ client, organizationId, workspaceId }), [client, organizationId, workspaceId]);
  useLayoutEffect(() => enterWorkspace(organizationId, workspaceId), [organizationId, workspaceId]);
  const state = useCollectionsStore();
  const current = state.organizationId === organizationId && state.workspaceId === workspaceId;
  const tree = useTree(organizationId, workspaceId);
  useEnvironmentLists(organizationId, workspaceId);
  useChangeFeed(context, userId);
  const presence = usePresence(context, userId, current ? state.activeRequestId : null, current && state.activeRequestId !== null && state.dirty[state.activeRequestId] === true);
  const [search, setSearch] = useState("");
  const [filter, setFilter] = useState<TreeFilter>("all");
  const [dialog, setDialog] = useState<Dialog>(null);
  const [saving, setSaving] = useState<ReadonlySet<string>>(new Set());
  const writable = canWrite();
  const rail = useRail();
  const variablesOpen = useEnvironmentPanel((s) => s.open);

  // The first load: restore what was open, or open what the address names.
  useEffect(() => {
    if (!current || state.loaded || !tree.settled) return;
    const held = { drafts: state.drafts, bases: state.bases };
    const opening = openingFor(tree.data, storedView(), wantedFromAddress(workspaceId), sharedItem(window.location.hash), held);
    markLoaded(opening.patch);
    if (opening.message) setStatus(opening.message, "info");
  }, [current, state.loaded, state.drafts, state.bases, tree.settled, tree.data, workspaceId]);

  // The last session's unsaved drafts come back once the tree has loaded without errors.
  useEffect(() => {
    if (current && state.loaded && !state.unsavedRestored && tree.settled && tree.errors.length === 0) restoreUnsaved(tree.data);
  }, [current, state.loaded, state.unsavedRestored, tree.settled, tree.errors.length, tree.data]);

  // Open requests follow what others saved since they were opened.
  useEffect(() => {
    if (current && state.loaded) followStored([...tree.data.requests.values()].flat(), organizationId);
  }, [current, state.loaded, tree.data, organizationId]);

  // A failed list leaves the tree as it was, and says so.
  const reported = useRef(new Set<unknown>());
  useEffect(() => {
    for (const error of tree.errors) {
      if (reported.current.has(error)) continue;
      reported.current.add(error);
      reportServerError(operationTexts.loadTree[0], error, operationTexts.loadTree[1]);
    }
  }, [tree.errors]);

  // Moving back and forth through addresses opens what they name.
  useEffect(() => {
    const read = () => {
      const wanted = wantedFromAddress(workspaceId);
      const now = useCollectionsStore.getState();
      if (!wanted || !now.loaded) return;
      const opening = openingFor(tree.data, viewOf(now), wanted, null, { drafts: now.drafts, bases: now.bases });
      markLoaded(opening.patch);
    };
    window.addEventListener("popstate", read);
    return () => window.removeEventListener("popstate", read);
  }, [tree.data, workspaceId]);

  // The address follows what is open (server workspaces only).
  useEffect(() => {
    if (!current || !state.loaded || !isUuid(workspaceId) || state.notFound) return;
    const id = state.activeRequestId;
    let path = workspacePath(workspaceId);
    if (id !== null && !id.startsWith("draft:")) path = workspacePath(workspaceId, { kind: "request", id }, state.activeTab ?? undefined);
    else if (id === null && state.selectedItem) path = workspacePath(workspaceId, state.selectedItem);
    // The address already naming what is open is left as it is (with its own query); a sharing
    // fragment stays, as the shell carries it over module switches.
    const [pathname, query = ""] = path.split("?");
    const tabThere = new URLSearchParams(window.location.search).get("tab");
    const tabHere = new URLSearchParams(query).get("tab");
    if (pathname === window.location.pathname && (tabThere === null || tabThere === tabHere)) return;
    window.history.replaceState(window.history.state, "", `${path}${shareFragment()}`);
  }, [current, state.loaded, state.activeRequestId, state.activeTab, state.selectedItem, state.notFound, workspaceId]);

  const index = useMemo(() => treeIndex(tree.data), [tree.data]);
  const nodes = useMemo(() => buildTree(tree.data), [tree.data]);
  const shown = useMemo(() => {
    const drafts = state.drafts;
    return (request: Request) => (drafts[request.id] ? { ...shownFromRequest(request), ...pick(drafts[request.id]) } : shownFromRequest(request));
  }, [state.drafts]);
  const visible = useMemo(
    () => visibleTree(nodes, { search, filter, dirty: new Set(Object.keys(state.dirty)), shown }),
    [nodes, search, filter, state.dirty, shown],
  );

  const nameOf = (item: TreeItem): string => {
    if (item.kind === "collection") return tree.data.collections.find((c) => c.id === item.id)?.name ?? "";
    if (item.kind === "folder") return index.folders.get(item.id)?.name ?? "";
    return state.drafts[item.id]?.name ?? index.requests.get(item.id)?.name ?? "";
  };
  const placeOf = (item: TreeItem): { collectionId: string; folderId: string } => {
    if (item.kind === "collection") return { collectionId: item.id, folderId: "" };
    if (item.kind === "folder") return { collectionId: index.folders.get(item.id)?.collectionId ?? "", folderId: item.id };
    const request = index.requests.get(item.id);
    return { collectionId: request?.collectionId ?? "", folderId: request?.folderId ?? "" };
  };

  const openRequest = (request: Request, tab: string | null = null) => {
    const now = useCollectionsStore.getState();
    if (!now.drafts[request.id]) putDraft(draftFromRequest(request), false);
    if (!now.bases[request.id]) useCollectionsStore.setState({ bases: { ...now.bases, [request.id]: request } });
    openTab(request.id, editorTabFor(shownFromRequest(request).protocol, tab ?? now.activeTab));
    useCollectionsStore.setState({ selectedCollectionId: request.collectionId });
  };
  const openNewDraft = (entry: NewRequestEntry, target: { collectionId: string; folderId: string }, fromItem: boolean, name?: string) => {
    const draft = entry === eventStreamEntry ? newEventStreamDraft() : newDraft(entry as ProtocolLabel);
    const made = name !== undefined ? { ...draft, name } : draft;
    putDraft(made, true);
    setTarget(made.id, target);
    openTab(made.id, defaultTab(made.protocol));
    setStatus(fromItem ? createTexts.draftCreated(name !== undefined ? displayName(name) : entry) : createTexts.draftOpened(entry), "info");
    return made;
  };

  const host: ActionHost = {
    run: (item) => {
      const request = index.requests.get(item.id);
      if (!request) return;
      openRequest(request);
      void sendRequest(context, request.id);
    },
    rename: (item) => setDialog({ kind: "rename", item, name: nameOf(item) }),
    newRequest: (item, entry) => openNewDraft(entry, placeOf(item), true),
    newFolder: (item) => {
      const place = placeOf(item);
      void createFolder(context, place.collectionId, place.folderId);
    },
    duplicate: (item) => {
      const request = index.requests.get(item.id);
      const source = state.drafts[item.id] ?? (request ? draftFromRequest(request) : undefined);
      if (!source) return;
      const copy = openNewDraft(source.protocol, placeOf(item), true, source.name);
      putDraft({ ...source, id: copy.id }, true);
    },
    settings: (item) => {
      if (item.kind === "request") {
        const request = index.requests.get(item.id);
        if (request) openRequest(request, "Settings");
      } else selectItem({ kind: item.kind, id: item.id }, placeOf(item).collectionId, "Overview");
    },
    remove: (item) => void confirmDelete(item),
    share: (item) => setDialog({ kind: "share", item, name: displayName(nameOf(item)) }),
    mayOpen: (moduleId) => mayShow(moduleId, rail),
    place: () => ({ organizationId, workspaceId }),
    nameOf,
    requestsIn: (item) => requestsUnder(nodes, item),
    report: (text, tone) => setStatus(text, tone),
  };

  const confirmDelete = async (item: TreeItem) => {
    const kind: ItemKind = item.kind;
    const sure = await ask(deleteTexts.question(nameOf(item)), {
      title: deleteTexts.title(kind),
      description: deleteTexts.explanation[kind],
      cancelLabel: deleteTexts.cancel,
      confirmLabel: deleteTexts.confirm,
      danger: true,
    });
    if (sure) await deleteItem(context, item);
  };

  const save = async (id: string) => {
    setSaving((s) => new Set([...s, id]));
    try {
      await saveRequest(context, id);
    } finally {
      setSaving((s) => new Set([...s].filter((x) => x !== id)));
    }
  };

  const onDrop = (item: DragItem, target: DropTarget) => void performMove(context, movePlan(item, target, index));

  // The keys: the latest actions, read when a key comes.
  const [helpOpen, setHelpOpen] = useState(false);
  const keyActions = useRef({ save, duplicate: host.duplicate, helpOpen, context });
  keyActions.current = { save, duplicate: host.duplicate, helpOpen, context };
  useEffect(() => {
    const focusSelect = (selector: string) => {
      const field = document.querySelector<HTMLInputElement | HTMLTextAreaElement>(selector);
      field?.focus();
      field?.select();
    };
    const active = () => useCollectionsStore.getState().activeRequestId;
    const taken = [
      registerShortcut("search", () => focusSelect(".collections .tree-search input")),
      registerShortcut("url", () => focusSelect(".collections .request-line textarea, .collections .request-line input")),
      registerShortcut("clone", () => {
        const id = active();
        if (id !== null) keyActions.current.duplicate({ kind: "request", id });
      }),
      registerShortcut("save", () => {
        const id = active();
        if (id !== null && canWrite()) void keyActions.current.save(id);
      }),
      registerShortcut("send", () => {
        const id = active();
        if (id !== null) void sendRequest(keyActions.current.context, id);
      }),
      registerShortcut("diagnostics", () => setDrawer(!useCollectionsStore.getState().drawerOpen)),
      registerShortcut("variables", togglePanel),
    ];
    const onKey = (event: KeyboardEvent) => {
      const handled = handleKey(event, {
        blocked: () => keyActions.current.helpOpen || shortcutsHeld(),
        openHelp: () => setHelpOpen(true),
        openTab: (at) => {
          const id = active();
          const draft = id !== null ? useCollectionsStore.getState().drafts[id] : undefined;
          const tab = draft ? shownTabs(draft.protocol)[at] : undefined;
          if (tab !== undefined) setActiveTab(tab);
        },
      });
      if (handled) event.preventDefault();
    };
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("keydown", onKey);
      for (const release of taken) release();
    };
  }, []);

  if (!current) return null;
  if (state.notFound) {
    return (
      <section className="problem-card collections-not-found" data-not-found={state.notFound}>
        <p>{openTexts.notFound(state.notFound)}</p>
        <button
          type="button"
          className="primary"
          onClick={() => {
            useCollectionsStore.setState({ notFound: null });
            navigate(collectionsPath(workspaceId), true);
          }}
        >
          {openTexts.openCollections}
        </button>
      </section>
    );
  }

  const selectedScope = state.activeRequestId === null ? state.selectedItem : null;
  const directory = selectedScope
    ? {
        name: nameOf(selectedScope),
        tab: state.directoryTab,
        collectionId: placeOf(selectedScope).collectionId,
        folderId: selectedScope.kind === "folder" ? selectedScope.id : undefined,
      }
    : null;
  const pending = state.conflictDialogFor ? state.conflicts[state.conflictDialogFor] : undefined;
  const topTarget = () => ({ collectionId: state.selectedCollectionId ?? tree.data.collections[0]?.id ?? "", folderId: "" });

  return (
    <div className="collections" data-loaded={state.loaded} data-panel={variablesOpen ? "open" : "closed"}>
      <aside className="collections-side">
        {!tree.settled && !state.loaded ? (
          <p className="workspace-loading">{treeTexts.loading}</p>
        ) : (
          <Tree
            nodes={visible}
            search={search}
            filter={filter}
            onSearch={setSearch}
            onFilter={setFilter}
            openNodes={state.openNodes}
            dirty={state.dirty}
            activeRequestId={state.activeRequestId}
            selected={selectedScope}
            shown={shown}
            canWrite={writable}
            host={host}
            onToggle={toggleNode}
            onSelect={(item) => {
              if (item.kind === "request") {
                const request = index.requests.get(item.id);
                if (request) openRequest(request);
              } else selectItem({ kind: item.kind, id: item.id }, placeOf(item).collectionId, state.directoryTab);
            }}
            onCreateCollection={(name) => void createCollection(context, name)}
            onOpenTrash={() => setDialog({ kind: "trash" })}
            onDrop={onDrop}
          />
        )}
      </aside>
      <main className="collections-main">
        <div className="collections-toolbar">
          <EnvironmentBar context={context} />
          <select
            aria-label={createTexts.newRequest}
            value=""
            onChange={(event) => {
              const entry = event.target.value as NewRequestEntry;
              if (entry) openNewDraft(entry, topTarget(), false);
            }}
          >
            <option value="">{createTexts.newRequest}</option>
            {newRequestMenuOrder.map((entry) => (
              <option key={entry} value={entry}>
                {entry}
              </option>
            ))}
          </select>
        </div>
        <RequestPane
          context={context}
          tree={tree.data}
          canWrite={writable}
          saving={state.activeRequestId !== null && saving.has(state.activeRequestId)}
          onActivate={(id) => openTab(id)}
          onClose={closeTab}
          onSave={(id) => void save(id)}
          onHistory={(id) => {
            const base = state.bases[id];
            if (base) setDialog({ kind: "history", request: base });
          }}
          directory={directory}
          presence={presence}
          onComments={(id) => setDialog({ kind: "comments", id })}
        />
      </main>
      <EnvironmentSide context={context} />
      <DiagnosticsDrawer />
      <footer className="collections-status" role="status" data-tone={state.status.tone}>
        {state.status.text}
      </footer>
      {dialog?.kind === "rename" && (
        <RenameDialog kind={dialog.item.kind} name={dialog.name} onRename={(name) => void renameItem(context, dialog.item, name)} onClose={() => setDialog(null)} />
      )}
      {dialog?.kind === "history" && <HistoryDialog request={dialog.request} onClose={() => setDialog(null)} />}
      {dialog?.kind === "trash" && <TrashDialog context={context} onClose={() => setDialog(null)} />}
      {helpOpen && (
        <ShortcutsDialog
          cmd={usesCmd(navigator.platform, navigator.userAgent)}
          tabs={state.activeRequestId !== null && state.drafts[state.activeRequestId] ? shownTabs(state.drafts[state.activeRequestId].protocol) : []}
          onClose={() => setHelpOpen(false)}
        />
      )}
      {dialog?.kind === "comments" && (
        <CommentsDialog requestId={dialog.id} currentVersion={state.bases[dialog.id]?.version ?? 0n} onClose={() => setDialog(null)} />
      )}
      {dialog?.kind === "share" && (
        <ShareDialog kind={dialog.item.kind} id={dialog.item.id} name={dialog.name} workspaceId={workspaceId} onClose={() => setDialog(null)} />
      )}
      {pending && state.conflictDialogFor && (
        <ConflictDialog
          pending={pending}
          requestName={displayName(state.drafts[state.conflictDialogFor]?.name ?? pending.mine.name)}
          canWrite={writable}
          onReload={() => reloadTheirs(state.conflictDialogFor!)}
          onKeepMine={() => void saveResolved(context, state.conflictDialogFor!, "mine")}
          onSaveMerged={(resolutions) => void saveResolved(context, state.conflictDialogFor!, { resolutions })}
          onClose={closeConflictDialog}
        />
      )}
    </div>
  );
}

function pick(draft: { name: string; method: string; url: string; protocol: ProtocolLabel }) {
  return { name: draft.name, method: draft.method, url: draft.url, protocol: draft.protocol };
}
