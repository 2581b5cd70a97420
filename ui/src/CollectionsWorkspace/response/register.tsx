// Plugs the response history, the cookie jar's line, the HAR export and the example responses
// into the workspace's sends and response panel: loaded once with the Collections view.
import type { Answered } from "../send/hooks";
import { onAnswered } from "../send/hooks";
import { jarKeyOf } from "../send/dispatch";
import { useCollectionsStore } from "../store";
import { CookieToolbar } from "./CookieToolbar";
import { ExamplesSection } from "./ExamplesSection";
import { installResponseHistory, recordResponse } from "./history";
import { ResponseActions } from "./ResponseActions";
import { registerResponseSection, type ResponseSectionProps } from "./sections";
import { TimelineHistory } from "./TimelineHistory";

/** Keeps an answer in the workspace's history when the request asks for it. */
export function historyOfAnswer({ context, settings, response }: Answered): void {
  if (!settings.http.options.saveResponseHistory) return;
  recordResponse(context.organizationId, context.workspaceId, {
    method: response.sentRequest.method,
    url: response.sentRequest.url,
    status: response.status,
    statusCode: response.statusCode,
    durationMs: response.durationMs,
    bodyBytes: response.bodyBytes,
  });
}

const jarProtocols = new Set(["HTTP", "GraphQL", "SOAP"]);

function useStored(id: string): boolean {
  return useCollectionsStore((s) => s.bases[id] !== undefined);
}

function JarLine({ context, draft }: ResponseSectionProps) {
  return jarProtocols.has(draft.protocol) ? <CookieToolbar workspaceKey={jarKeyOf(context)} /> : null;
}

function Actions({ draft, tab, canWrite }: ResponseSectionProps) {
  const stored = useStored(draft.id);
  if (!tab.response || tab.response.statusCode === 0 || tab.state === "sending") return null;
  return <ResponseActions response={tab.response} requestId={stored ? draft.id : null} canWrite={canWrite} />;
}

function Examples({ draft, canWrite }: ResponseSectionProps) {
  const stored = useStored(draft.id);
  return stored ? <ExamplesSection requestId={draft.id} canWrite={canWrite} /> : null;
}

installResponseHistory();
onAnswered(historyOfAnswer);
registerResponseSection("toolbar", "cookie-jar", JarLine);
registerResponseSection("actions", "response-actions", Actions);
registerResponseSection("timeline", "saved-history", TimelineHistory);
registerResponseSection("below", "examples", Examples);
