// The Flows workspace view: the toolbar with the workspace's saved connections above the body
// where the flow library and the editor live.
import { useState } from "react";
import { useSession } from "../server/auth/store";
import type { WorkspaceViewProps } from "../shell/workspace";
import { ConnectionsDialog } from "./connections/ConnectionsDialog";
import { viewTexts } from "./strings";
import "./flows.css";

export default function FlowsView({ workspaceId }: WorkspaceViewProps) {
  const organizationId = useSession((s) => s.session?.organizationId ?? "");
  const [connections, setConnections] = useState(false);
  const place = { organizationId, workspaceId };
  return (
    <div className="flows">
      <div className="flows-toolbar" role="toolbar" aria-label={viewTexts.toolbar}>
        <button type="button" onClick={() => setConnections(true)}>
          {viewTexts.savedConnections}
        </button>
      </div>
      <div className="flows-body" />
      {connections && <ConnectionsDialog place={place} onClose={() => setConnections(false)} />}
    </div>
  );
}
