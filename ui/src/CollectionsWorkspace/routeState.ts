// What the address asks of the Collections module: the route problem to show, the workspace the
// address wants, and the request being redirected.
import { create } from "zustand";

export type RouteProblem = "no-access" | "request-not-found" | "page-not-found";

interface RouteState {
  problem: RouteProblem | null;
  wantedWorkspaceId: string | null;
  /** The request whose workspace is being looked up. */
  redirectRequestId: string | null;
  set(change: Partial<Pick<RouteState, "problem" | "wantedWorkspaceId" | "redirectRequestId">>): void;
}

export const useRouteState = create<RouteState>()((set) => ({
  problem: null,
  wantedWorkspaceId: null,
  redirectRequestId: null,
  set: (change) => set(change),
}));
