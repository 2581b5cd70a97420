// The end of every successful sign-in: nothing of a previous user stays in the cache, the shell
// learns the organisation's modules, the session is published and attribution goes out.
import type { QueryClient } from "@tanstack/react-query";
import type { SignInResponse } from "../../gen/movrane/identity/v1/identity_pb.js";
import { isDesktopHost } from "../../host/host";
import { sendAttribution } from "./attribution";
import { setSession, type SessionRecord } from "./store";
import { texts } from "./strings";

export interface CompletionDeps {
  queryClient: QueryClient;
  /** The shell's module store. */
  publishModules: (map: Record<string, boolean>) => void;
  /** The shell's analytics (sent only where they are on). */
  track: (event: string, properties?: Record<string, unknown>) => void;
}

export function moduleMapOf(reply: SignInResponse): Record<string, boolean> {
  const map: Record<string, boolean> = {};
  for (const entry of reply.moduleVisibility) if (entry.moduleId !== "") map[entry.moduleId] = entry.visible;
  return map;
}

/** Throws the empty-user text; otherwise the new session is live when it returns. */
export function completeSignIn(reply: SignInResponse, deps: CompletionDeps): SessionRecord {
  const user = reply.user;
  if (!user) throw new Error(texts.emptyUser);
  deps.queryClient.clear();
  const supportView = reply.supportViewerEmail !== "";
  if (!supportView) deps.track("login");
  const moduleVisibility = moduleMapOf(reply);
  deps.publishModules(moduleVisibility);
  const record: SessionRecord = {
    accessToken: reply.accessToken,
    accessTokenExpiresAt: reply.accessTokenExpiresAt,
    moduleVisibility,
    organizationId: reply.organizationId,
    organizationName: reply.organizationName,
    organizationSlug: reply.organizationSlug,
    permissions: [...reply.permissions],
    roles: [...reply.roles],
    ...(supportView ? { supportViewerEmail: reply.supportViewerEmail } : {}),
    user: {
      id: user.id,
      email: user.email,
      displayName: user.displayName,
      status: user.status,
      createdAt: user.createdAt,
      updatedAt: user.updatedAt,
      emailVerified: user.emailVerified,
    },
  };
  setSession(record);
  if (!supportView && !isDesktopHost()) void sendAttribution(reply.accessToken);
  return record;
}
