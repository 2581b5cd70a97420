// The workspace's diagrams on the server: entering a workspace (with its save timers), the save,
// reload, delete and restore of one diagram, and fetching the server's diagrams that the browser
// does not hold yet. The local list is kept whatever the server answers.
import { diagramsClient } from "./client";
import { userTextOf } from "../server/errors";
import { isUuid } from "../shell/workspaceIds";
import type { Diagram as ServerDiagram } from "../gen/movrane/diagrams/v1/diagrams_pb.js";
import { contentFromServer, diagramFromServer, newDiagramId, serverPayload, type Diagram } from "./diagram";
import { isGoneOnDelete, MissingDiagramError, reloadNoticeOf, SaveScheduler, saveNoticeOf } from "./saving";
import {
  addDiagrams,
  changeDiagram,
  diagramById,
  knowsRemote,
  loadWorkspace,
  removeDiagram,
  replaceDiagram,
  setNotice,
  setSaving,
  storeRemote,
  useDiagramsStore,
  type DiagramChange,
} from "./store";
import { saveTexts } from "./strings";

export interface Place {
  organizationId: string;
  workspaceId: string;
}

/** The workspace keeps diagrams on the server: a signed-in organisation and a server workspace. */
export function isOnServer({ organizationId, workspaceId }: Place): boolean {
  return organizationId !== "" && isUuid(workspaceId);
}

/** The query cache keys of the history dialog. */
export const diagramKeys = {
  versions: (place: Place, remoteId: string) => ["diagrams", "versions", place.organizationId, place.workspaceId, remoteId] as const,
  version: (place: Place, remoteId: string, version: number) => ["diagrams", "version", place.organizationId, place.workspaceId, remoteId, version] as const,
};

let entered: { place: Place; scheduler: SaveScheduler } | null = null;

const inWorkspace = (place: Place) => useDiagramsStore.getState().workspaceId === place.workspaceId;

/** Opens the workspace's list and its save timers; the returned function leaves it (timers cancelled). */
export function enterWorkspace(place: Place): () => void {
  loadWorkspace(place.workspaceId);
  const entry = { place, scheduler: new SaveScheduler((id) => saveDiagram(place, id)) };
  entered = entry;
  return () => {
    entry.scheduler.close();
    if (entered === entry) entered = null;
  };
}

/** The user changed the diagram: stored at once, saved to the server after the pause. */
export function editDiagram(id: string, change: DiagramChange): void {
  const diagram = changeDiagram(id, change);
  if (diagram && entered && (diagram.remote || entered.scheduler.isSaving(id))) entered.scheduler.changed(id);
}

/** "Save to workspace": at once, or right after the save in flight. */
export function saveNow(id: string): Promise<boolean> {
  return entered ? entered.scheduler.saveNow(id) : Promise.resolve(false);
}

async function saveDiagram(place: Place, id: string): Promise<boolean> {
  const diagram = inWorkspace(place) ? diagramById(id) : undefined;
  if (!diagram) return false;
  setSaving(id, true);
  try {
    const payload = serverPayload(diagram, place.organizationId, place.workspaceId);
    const client = diagramsClient();
    const answer = diagram.remote ? await client.updateDiagram({ diagram: payload }) : await client.createDiagram({ diagram: payload });
    if (!answer.diagram) throw new MissingDiagramError(saveTexts.noDiagram);
    storeRemote(place.workspaceId, id, { id: answer.diagram.id, version: Number(answer.diagram.version) });
    if (inWorkspace(place) && useDiagramsStore.getState().notices[id]?.tone !== "info") setNotice(id, null);
    return true;
  } catch (error) {
    if (inWorkspace(place)) setNotice(id, saveNoticeOf(error));
    return false;
  } finally {
    if (inWorkspace(place)) setSaving(id, false);
  }
}

/** "Reload": the server's copy replaces the diagram's content, and the notice goes. */
export async function reloadDiagram(place: Place, id: string): Promise<void> {
  const remote = diagramById(id)?.remote;
  if (!remote) return;
  entered?.scheduler.cancel(id);
  try {
    const { diagram } = await diagramsClient().getDiagram({ ...place, id: remote.id });
    if (!diagram) throw new MissingDiagramError(saveTexts.gone);
    if (!inWorkspace(place) || !diagramById(id)) return;
    replaceDiagram(id, diagramFromServer(diagram, id));
    setNotice(id, null);
  } catch (error) {
    if (inWorkspace(place)) setNotice(id, reloadNoticeOf(error));
  }
}

/** Deletes for everyone (a diagram the server no longer has counts as deleted), then from the list. */
export async function deleteDiagram(place: Place, id: string): Promise<void> {
  const remote = diagramById(id)?.remote;
  entered?.scheduler.cancel(id);
  if (remote) {
    try {
      await diagramsClient().deleteDiagram({ ...place, id: remote.id });
    } catch (error) {
      if (!isGoneOnDelete(error)) {
        setNotice(id, { tone: "error", text: userTextOf(error) });
        return;
      }
    }
  }
  removeDiagram(id);
}

/** An earlier version becomes the newest: written as a change and saved at once; said once saved. */
export async function restoreVersion(id: string, version: ServerDiagram): Promise<boolean> {
  editDiagram(id, contentFromServer(version));
  const saved = await saveNow(id);
  if (saved) setNotice(id, { tone: "info", text: saveTexts.restored(Number(version.version)) });
  return saved;
}

const fetching = new Map<string, Promise<void>>();

/** Appends the server's diagrams that no browser diagram is yet, under new browser ids; failures are ignored. */
export function fetchUnknownDiagrams(place: Place): Promise<void> {
  const key = `${place.organizationId}/${place.workspaceId}`;
  const running = fetching.get(key);
  if (running) return running;
  const run = (async () => {
    const client = diagramsClient();
    const { diagrams: summaries } = await client.listDiagrams(place);
    const unknown = summaries.filter((summary) => !knowsRemote(summary.id));
    const fetched = await Promise.all(
      unknown.map((summary) => client.getDiagram({ ...place, id: summary.id }).then((answer) => answer.diagram, () => undefined)),
    );
    if (!inWorkspace(place)) return;
    const added: Diagram[] = [];
    for (const server of fetched) {
      if (!server || knowsRemote(server.id) || added.some((d) => d.remote?.id === server.id)) continue;
      added.push(diagramFromServer(server, newDiagramId()));
    }
    addDiagrams(added);
  })()
    .catch(() => undefined)
    .finally(() => fetching.delete(key));
  fetching.set(key, run);
  return run;
}
