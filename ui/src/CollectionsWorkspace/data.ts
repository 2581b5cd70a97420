// The workspace's server data in the query cache: the keys, the loading of collections and then
// of every collection's folders and requests, and the tree data read back from the cache.
import { useQueries, useQuery, type QueryClient } from "@tanstack/react-query";
import type { Collection, Folder, Request } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { quelvarClient } from "../server/clients";
import type { TreeData } from "./tree";

export const queryKeys = {
  collections: (organizationId: string, workspaceId: string) => ["quelvar", "collections", organizationId, workspaceId] as const,
  folders: (collectionId: string) => ["quelvar", "folders", collectionId] as const,
  requests: (collectionId: string) => ["quelvar", "requests", collectionId] as const,
  environmentGroups: (organizationId: string, workspaceId: string) => ["quelvar", "environment-groups", organizationId, workspaceId] as const,
  environments: (organizationId: string, workspaceId: string) => ["quelvar", "environments", organizationId, workspaceId] as const,
  trash: (organizationId: string, workspaceId: string) => ["quelvar", "trash", organizationId, workspaceId] as const,
  revisions: (requestId: string) => ["quelvar", "request-revisions", requestId] as const,
};

/** The workspace's environments, as the view and the runner dialog read them. */
export function environmentsQuery(organizationId: string, workspaceId: string) {
  return {
    queryKey: queryKeys.environments(organizationId, workspaceId),
    queryFn: async () => (await quelvarClient().listEnvironments({ organizationId, workspaceId, groupId: "" })).environments,
    enabled: organizationId !== "" && workspaceId !== "",
  };
}

/** The workspace's environment groups. */
export function environmentGroupsQuery(organizationId: string, workspaceId: string) {
  return {
    queryKey: queryKeys.environmentGroups(organizationId, workspaceId),
    queryFn: async () => (await quelvarClient().listEnvironmentGroups({ organizationId, workspaceId })).groups,
    enabled: organizationId !== "" && workspaceId !== "",
  };
}

export interface TreeLoad {
  data: TreeData;
  /** Every list has answered once (or failed). */
  settled: boolean;
  /** Lists that failed on their last try. */
  errors: unknown[];
}

export function useTree(organizationId: string, workspaceId: string): TreeLoad {
  const enabled = organizationId !== "" && workspaceId !== "";
  const collectionsQuery = useQuery({
    queryKey: queryKeys.collections(organizationId, workspaceId),
    queryFn: async () => (await quelvarClient().listCollections({ organizationId, workspaceId })).collections,
    enabled,
  });
  const collections = collectionsQuery.data ?? [];
  const lists = useQueries({
    queries: collections.flatMap((collection) => [
      { queryKey: queryKeys.folders(collection.id), queryFn: async () => (await quelvarClient().listFolders({ collectionId: collection.id })).folders as Folder[] | Request[] },
      { queryKey: queryKeys.requests(collection.id), queryFn: async () => (await quelvarClient().listRequests({ collectionId: collection.id })).requests as Folder[] | Request[] },
    ]),
  });
  const folders = new Map<string, Folder[]>();
  const requests = new Map<string, Request[]>();
  collections.forEach((collection, index) => {
    folders.set(collection.id, (lists[index * 2]?.data ?? []) as Folder[]);
    requests.set(collection.id, (lists[index * 2 + 1]?.data ?? []) as Request[]);
  });
  const settled = enabled && !collectionsQuery.isPending && lists.every((list) => !list.isPending);
  const errors = [collectionsQuery, ...lists].filter((query) => query.isError).map((query) => query.error);
  return { data: { collections, folders, requests }, settled, errors };
}

/** The tree as the cache holds it now, for actions outside rendering. */
export function cachedTree(client: QueryClient, organizationId: string, workspaceId: string): TreeData {
  const collections = client.getQueryData<Collection[]>(queryKeys.collections(organizationId, workspaceId)) ?? [];
  return {
    collections,
    folders: new Map(collections.map((c) => [c.id, client.getQueryData<Folder[]>(queryKeys.folders(c.id)) ?? []])),
    requests: new Map(collections.map((c) => [c.id, client.getQueryData<Request[]>(queryKeys.requests(c.id)) ?? []])),
  };
}

/** Changes whenever a collection or folder list in the cache changes (their variables with them). */
export function treeQueriesVersion(context: { client: QueryClient; organizationId: string; workspaceId: string }): number {
  const cache = context.client.getQueryCache();
  const collections = cache.find({ queryKey: queryKeys.collections(context.organizationId, context.workspaceId) })?.state.dataUpdatedAt ?? 0;
  const folders = cache.findAll({ queryKey: ["quelvar", "folders"] }).reduce((sum, q) => sum + q.state.dataUpdatedAt, 0);
  return collections + folders;
}

export function reloadCollection(client: QueryClient, collectionId: string): Promise<void> {
  return Promise.all([
    client.invalidateQueries({ queryKey: queryKeys.folders(collectionId) }),
    client.invalidateQueries({ queryKey: queryKeys.requests(collectionId) }),
  ]).then(() => undefined);
}

export function reloadCollections(client: QueryClient, organizationId: string, workspaceId: string): Promise<void> {
  return client.invalidateQueries({ queryKey: queryKeys.collections(organizationId, workspaceId) });
}
