// The cache of server data: its defaults, the retry rule and the maintenance rule for changes.
import { Code, ConnectError } from "@connectrpc/connect";
import { MutationCache, QueryClient } from "@tanstack/react-query";
import { isNotSignedIn } from "./errors";

/** Cache key of the installation notices (maintenance and announcements). */
export const installationNoticesKey = ["installation", "notices"] as const;

export function shouldRetry(failureCount: number, error: unknown): boolean {
  return failureCount < 1 && !isNotSignedIn(error);
}

export function isMaintenanceFailure(error: unknown): boolean {
  return error instanceof ConnectError && error.code === Code.Unavailable && error.rawMessage.includes("in maintenance");
}

export function createQueryClient(): QueryClient {
  const client: QueryClient = new QueryClient({
    defaultOptions: {
      queries: { staleTime: 30_000, gcTime: 300_000, refetchOnWindowFocus: false, retry: shouldRetry },
    },
    mutationCache: new MutationCache({
      onError: (error) => {
        if (isMaintenanceFailure(error)) void client.invalidateQueries({ queryKey: installationNoticesKey });
      },
    }),
  });
  return client;
}
