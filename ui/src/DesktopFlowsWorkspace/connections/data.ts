// The workspace's saved connections on the server: the list in the query cache, saving and
// deleting with their failure texts, and the Gmail setup (a failed setup call counts as available).
import { useQuery, type QueryClient } from "@tanstack/react-query";
import type { FlowConnection } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { isUuid } from "../../CollectionsWorkspace/routes";
import { quelvarClient } from "../../server/clients";
import { userTextOf } from "../../server/errors";
import { connectionTexts } from "../strings";
import { settingsToSend, sortedConnections, type Draft } from "./kinds";

export interface Place {
  organizationId: string;
  workspaceId: string;
}

/** Saved connections live on the server: an organisation and a server workspace are needed. */
export const isServerPlace = (place: Place): boolean => place.organizationId !== "" && isUuid(place.workspaceId);

export const connectionKeys = {
  list: (place: Place) => ["quelvar", "flow-connections", place.organizationId, place.workspaceId] as const,
  gmailSetup: (place: Place) => ["quelvar", "flow-gmail-setup", place.organizationId, place.workspaceId] as const,
};

export function useConnections(place: Place) {
  return useQuery({
    queryKey: connectionKeys.list(place),
    queryFn: async () => sortedConnections((await quelvarClient().listFlowConnections(place)).connections),
    enabled: isServerPlace(place),
  });
}

export const loadFailedText = (error: unknown): string => userTextOf(error, connectionTexts.loadFailed);

/** Saves the draft (trimmed name, filled settings) and reloads the list; rejects with the text to show. */
export async function saveConnection(client: QueryClient, place: Place, draft: Draft, stored: Readonly<Record<string, string>> = {}): Promise<FlowConnection> {
  let connection: FlowConnection | undefined;
  try {
    const settings = settingsToSend(draft, stored);
    ({ connection } = await quelvarClient().saveFlowConnection({ ...place, id: draft.id, name: draft.name.trim(), kind: draft.kind, settings }));
  } catch (error) {
    throw new Error(userTextOf(error, connectionTexts.saveFailed));
  }
  if (!connection) throw new Error(connectionTexts.notReturned);
  await client.invalidateQueries({ queryKey: connectionKeys.list(place) });
  return connection;
}

export async function deleteConnection(client: QueryClient, place: Place, id: string): Promise<void> {
  try {
    await quelvarClient().deleteFlowConnection({ ...place, id });
  } catch (error) {
    throw new Error(userTextOf(error, connectionTexts.deleteFailed));
  }
  await client.invalidateQueries({ queryKey: connectionKeys.list(place) });
}

export interface GmailSetup {
  available: boolean;
  serverClient: boolean;
  ownClient: boolean;
  redirectUri: string;
}

const assumedSetup: GmailSetup = { available: true, serverClient: true, ownClient: false, redirectUri: "" };

export function useGmailSetup(place: Place, enabled: boolean) {
  return useQuery({
    queryKey: connectionKeys.gmailSetup(place),
    queryFn: async (): Promise<GmailSetup> => {
      try {
        const { available, serverClient, ownClient, redirectUri } = await quelvarClient().getFlowGmailSetup(place);
        return { available, serverClient, ownClient, redirectUri };
      } catch {
        return assumedSetup;
      }
    },
    enabled: enabled && isServerPlace(place),
  });
}
