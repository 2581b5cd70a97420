// The cache defaults on a fresh QueryClient: one retry except for "not signed in", and a change
// that fails in maintenance fetches the installation notices again.
import { describe, expect, it } from "vitest";
import { Code, ConnectError } from "@connectrpc/connect";
import { createQueryClient, installationNoticesKey } from "./query";

describe("query defaults", () => {
  it("fresh for 30 s, kept 300 s, no refetch on focus", () => {
    const queries = createQueryClient().getDefaultOptions().queries!;
    expect(queries.staleTime).toBe(30_000);
    expect(queries.gcTime).toBe(300_000);
    expect(queries.refetchOnWindowFocus).toBe(false);
  });

  const cases: Array<[string, unknown, number]> = [
    ["unauthenticated", new ConnectError("x", Code.Unauthenticated), 1],
    ["a 401 in the message", new ConnectError("proxy answered 401", Code.Unknown), 1],
    ["Unauthorized in the message", new Error("Unauthorized"), 1],
    ["unavailable", new ConnectError("x", Code.Unavailable), 2],
    ["permission denied", new ConnectError("x", Code.PermissionDenied), 2],
  ];
  it.each(cases)("a query failing with %s runs %i time(s)", async (_name, error, runs) => {
    const client = createQueryClient();
    let count = 0;
    await client
      .fetchQuery({
        queryKey: ["probe"],
        queryFn: () => {
          count += 1;
          throw error;
        },
        retryDelay: 0,
        retry: client.getDefaultOptions().queries!.retry,
      })
      .catch(() => {});
    expect(count).toBe(runs);
  });

  it.each([
    [new ConnectError("The server is in maintenance until 10:00.", Code.Unavailable), true],
    [new ConnectError("The server is down.", Code.Unavailable), false],
    [new ConnectError("Not allowed in maintenance.", Code.PermissionDenied), false],
  ])("a failed change %s fetches the notices again: %s", async (error, refetched) => {
    const client = createQueryClient();
    let fetches = 0;
    const observer = client.getQueryCache().build(client, {
      queryKey: installationNoticesKey,
      queryFn: async () => (fetches += 1),
    });
    await observer.fetch();
    const mutation = client.getMutationCache().build(client, {
      mutationFn: async () => {
        throw error;
      },
    });
    await mutation.execute(undefined).catch(() => {});
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(client.getQueryState(installationNoticesKey)?.isInvalidated).toBe(refetched);
    expect(fetches).toBe(1);
  });
});
