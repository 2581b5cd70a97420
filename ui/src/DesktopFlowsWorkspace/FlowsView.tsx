// The Flows workspace view: the toolbar with the way back to the library and the workspace's saved
// connections, above the library or the open flow's editor.
import { useEffect, useState } from "react";
import { useSession } from "../server/auth/store";
import type { WorkspaceViewProps } from "../shell/workspace";
import { ConnectionsDialog } from "./connections/ConnectionsDialog";
import { Editor } from "./editor/Editor";
import { Library } from "./library/Library";
import { workspaceKey } from "./model/storage";
import { activeFlow, useFlowsStore } from "./store/flowsStore";
import { libraryTexts, storageTexts } from "./editor/strings";
import { viewTexts } from "./strings";
import "./flows.css";

export default function FlowsView({ workspaceId }: WorkspaceViewProps) {
  const organizationId = useSession((s) => s.session?.organizationId ?? "");
  const [connections, setConnections] = useState(false);
  const key = workspaceKey(organizationId, workspaceId);
  const ready = useFlowsStore((s) => s.workspace === key);
  const flow = useFlowsStore(activeFlow);
  const refused = useFlowsStore((s) => s.storageRefused);
  const place = { organizationId, workspaceId };

  useEffect(() => {
    useFlowsStore.getState().switchWorkspace(key);
  }, [key]);

  return (
    <div className="flows">
      <div className="flows-toolbar" role="toolbar" aria-label={viewTexts.toolbar}>
        {flow && (
          <>
            <button type="button" onClick={() => useFlowsStore.getState().open(null)}>{libraryTexts.allFlows}</button>
            <h2 className="flows-title">{flow.name}</h2>
          </>
        )}
        <button type="button" className="flows-toolbar-end" onClick={() => setConnections(true)}>
          {viewTexts.savedConnections}
        </button>
      </div>
      {refused && (
        <div className="flows-notice" role="alert">
          <span>{storageTexts.refused}</span>
          <button type="button" onClick={() => useFlowsStore.getState().dismissStorageNotice()}>{storageTexts.dismiss}</button>
        </div>
      )}
      <div className="flows-body">{ready && (flow ? <Editor flow={flow} /> : <Library />)}</div>
      {connections && <ConnectionsDialog place={place} onClose={() => setConnections(false)} />}
    </div>
  );
}
