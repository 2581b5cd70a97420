// The page's root: picks the page for the address (again on every "popstate") and mounts what
// every page has: the consent banner in a browser, the history keys and the approval dialog for
// sites that ask to use the agent in the desktop, all inside the one server-data cache.
import { lazy, Suspense, useEffect, useState, useSyncExternalStore, type ReactNode } from "react";
import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { isDesktopHost } from "../host/host";
import { ConsentBanner } from "./ConsentBanner";
import { Frame } from "./Frame";
import { installHistoryKeys } from "./history";
import { rootChoice, type PageKind } from "./rootChoice";
import { useShellStore } from "./store";
import { applyTheme } from "./themes";
import { SessionGate } from "../server/auth/SessionGate";
import { startLinkIntake } from "../server/auth/links";

// Only the desktop has approvals to answer; its dialog loads there on first render.
const ApprovalDialog = lazy(() => import("./ApprovalDialog").then((m) => ({ default: m.ApprovalDialog })));

function subscribe(listener: () => void): () => void {
  window.addEventListener("popstate", listener);
  return () => window.removeEventListener("popstate", listener);
}

function pageKind(): PageKind {
  return rootChoice(window.location.pathname, window.location.search, isDesktopHost());
}

/** The element of a page outside the frame (shared request, hand-offs, authorisation), named by its kind. */
function PageSlot({ kind }: { kind: PageKind }) {
  return <main className="page-slot" data-page={kind} />;
}

function Page({ kind }: { kind: PageKind }): ReactNode {
  switch (kind) {
    case "frame":
      return (
        <SessionGate>
          <Frame />
        </SessionGate>
      );
    case "share":
    case "desktop-handoff":
      return <PageSlot kind={kind} />;
    default:
      return (
        <SessionGate>
          <PageSlot kind={kind} />
        </SessionGate>
      );
  }
}

export function Root({ queryClient }: { queryClient: QueryClient }) {
  const kind = useSyncExternalStore(subscribe, pageKind);
  const theme = useShellStore((s) => s.theme);
  const [desktop] = useState(isDesktopHost);
  useEffect(() => applyTheme(theme), [theme]);
  useEffect(() => (desktop ? installHistoryKeys() : undefined), [desktop]);
  // Links are read on every page, not only behind the sign-in gate (the intake starts once).
  useEffect(() => {
    if (desktop) startLinkIntake();
  }, [desktop]);
  return (
    <QueryClientProvider client={queryClient}>
      <Page kind={kind} />
      {!desktop && <ConsentBanner />}
      {desktop && (
        <Suspense fallback={null}>
          <ApprovalDialog />
        </Suspense>
      )}
    </QueryClientProvider>
  );
}
