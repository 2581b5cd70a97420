// "Restore an earlier version": the server's versions of the open diagram with their authors and
// sizes, a preview of the picked one, how long versions are kept, and the restore.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import type { DiagramVersion } from "../gen/movrane/diagrams/v1/diagrams_pb.js";
import { diagramsClient } from "./client";
import { useSession } from "../server/auth/store";
import { Modal } from "../shell/Modal";
import { contentFromServer, type Diagram, type RemoteRef } from "./diagram";
import { MapPicture, SourcePreview } from "./previews";
import { MissingDiagramError, reloadNoticeOf, versionErrorOf } from "./saving";
import { historyTexts } from "./strings";
import { diagramKeys, restoreVersion, type Place } from "./sync";

/** One row's text after the version number: name, time, author and size. */
export function versionLine(version: DiagramVersion, userId: string): string {
  let line = "";
  const at = Date.parse(version.createdAt);
  if (!Number.isNaN(at)) line += ` · ${new Date(at).toLocaleString()}`;
  if (version.createdBy !== "") line += version.createdBy === userId ? historyTexts.byYou : historyTexts.byTeammate;
  if (version.nodeCount > 0) line += historyTexts.nodes(version.nodeCount);
  return line;
}

export function retentionText(historyDays: number): string {
  return historyDays === 0 ? historyTexts.keptForever : historyTexts.keptFor(historyDays);
}

function useVersion(place: Place, remote: RemoteRef, version: number | null) {
  return useQuery({
    queryKey: diagramKeys.version(place, remote.id, version ?? 0),
    queryFn: async () => {
      const { diagram } = await diagramsClient().getDiagramVersion({ ...place, id: remote.id, version: BigInt(version ?? 0) });
      if (!diagram) throw new MissingDiagramError();
      return diagram;
    },
    enabled: version !== null,
    retry: false,
  });
}

function VersionPreview({ fetched, version }: { fetched: ReturnType<typeof useVersion>; version: number }) {
  const content = useMemo(() => (fetched.data ? contentFromServer(fetched.data) : null), [fetched.data]);
  if (fetched.isError) {
    return (
      <p className="diagram-render-error" role="alert">
        {versionErrorOf(fetched.error, version)}
      </p>
    );
  }
  if (!content) return <p className="diagram-muted">{historyTexts.loadingVersion}</p>;
  return content.graph ? <MapPicture map={content.graph} /> : <SourcePreview source={content.source} />;
}

export function HistoryDialog({ diagram, place, onClose }: { diagram: Diagram & { remote: RemoteRef }; place: Place; onClose(): void }) {
  const { remote } = diagram;
  const userId = useSession((s) => s.session?.user.id ?? "");
  const versions = useQuery({
    queryKey: diagramKeys.versions(place, remote.id),
    queryFn: () => diagramsClient().listDiagramVersions({ ...place, id: remote.id }),
    staleTime: 0,
    retry: false,
  });
  const [picked, setPicked] = useState<number | null>(null);
  const pickedVersion = useVersion(place, remote, picked);
  const list = versions.data?.versions ?? [];
  const restore = () => {
    if (picked === null || !pickedVersion.data) return;
    const version = pickedVersion.data;
    onClose();
    void restoreVersion(diagram.id, version);
  };
  return (
    <Modal title={historyTexts.title} onClose={onClose} className="history-dialog">
      <div className="history-body">
        <ul className="history-list">
          {versions.isPending && <li className="diagram-muted">{historyTexts.loading}</li>}
          {versions.isError && (
            <li className="diagram-render-error" role="alert">
              {reloadNoticeOf(versions.error).text}
            </li>
          )}
          {versions.isSuccess && list.length === 0 && <li className="diagram-muted">{historyTexts.none}</li>}
          {list.map((version) => {
            const number = Number(version.version);
            return (
              <li key={number}>
                <button type="button" className="history-row" data-version={number} aria-pressed={picked === number} onClick={() => setPicked(number)}>
                  <strong>{historyTexts.version(number)}</strong> <span>{version.name}</span>
                  <span className="diagram-muted">{versionLine(version, userId)}</span>
                </button>
              </li>
            );
          })}
        </ul>
        <div className="history-preview">
          {picked === null ? <p className="diagram-muted">{historyTexts.pick}</p> : <VersionPreview fetched={pickedVersion} version={picked} />}
        </div>
      </div>
      {versions.isSuccess && <p className="history-footer">{retentionText(versions.data.historyDays)}</p>}
      <div className="ask-actions">
        <button type="button" onClick={onClose}>
          {historyTexts.close}
        </button>
        {picked !== null && (
          <button type="button" className="primary" disabled={picked === remote.version || !pickedVersion.data} onClick={restore}>
            {historyTexts.restore(picked)}
          </button>
        )}
      </div>
    </Modal>
  );
}
