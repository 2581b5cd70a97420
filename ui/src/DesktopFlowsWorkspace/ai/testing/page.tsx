// The flow-drafting panel on a page of its own for the browser tests: the organisation and
// workspace from the address ("local=0" for a page without local model support); every draft
// the panel hands over is kept in `window.flowDrafts`.
import { createRoot } from "react-dom/client";
import { QueryClientProvider } from "@tanstack/react-query";
import { createQueryClient } from "../../../server";
import { isDesktopHost } from "../../../host/host";
import { installPageClient } from "../../../requests/agent/pageAgent";
import { localModelSupport } from "../../../requests/localModel";
import { FlowDraftPanel, type FlowDraft } from "../FlowDraftPanel";
import "../../../shell/shell.css";

declare global {
  interface Window {
    flowDrafts?: FlowDraft[];
  }
}

const params = new URLSearchParams(window.location.search);
window.flowDrafts = [];
if (!isDesktopHost()) installPageClient();

createRoot(document.getElementById("root")!).render(
  <QueryClientProvider client={createQueryClient()}>
    <main style={{ padding: 24 }}>
      <FlowDraftPanel
        organizationId={params.get("org") ?? "org-demo"}
        workspaceId={params.get("workspace") ?? ""}
        flowJson={params.get("flow") ?? undefined}
        localModels={params.get("local") === "0" ? undefined : localModelSupport}
        onDraft={(draft) => window.flowDrafts!.push(draft)}
      />
    </main>
  </QueryClientProvider>,
);
