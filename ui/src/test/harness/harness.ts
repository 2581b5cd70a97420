// The browser tests' page: it exposes the real client layer (page transport, error helpers,
// cache defaults) to the test, which calls it through page.evaluate.
import { createClient, createQueryClient, conflictDetailOf, productCodeOf, statusNameOf, userTextOf } from "../../server";
import { mfaRequiredEvent, sessionExpiredEvent } from "../../server/transport";
import { isDesktopHost } from "../../host/host";
import { getSession, setSession, signOutEverywhere, type SessionRecord } from "../../server/auth/store";
import { WorkspaceService } from "../../gen/movrane/workspaces/v1/workspaces_pb.js";
import { QuelvarService, RequestSchema } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";

const events: string[] = [];
for (const name of [sessionExpiredEvent, mfaRequiredEvent]) window.addEventListener(name, () => events.push(name));

const workspaces = createClient(WorkspaceService);
const quelvar = createClient(QuelvarService);

function described(error: unknown) {
  return {
    text: userTextOf(error),
    message: error instanceof Error ? error.message : String(error),
    productCode: productCodeOf(error),
    status: statusNameOf(error),
  };
}

async function outcome(call: () => Promise<unknown>) {
  try {
    return { ok: true, value: JSON.parse(JSON.stringify(await call(), (_k, v) => (typeof v === "bigint" ? v.toString() : v))) };
  } catch (error) {
    return { ok: false, error: described(error) };
  }
}

const harness = {
  events,
  isDesktopHost,
  listWorkspaces: (organizationId: string) => outcome(() => workspaces.listWorkspaces({ organizationId })),
  createWorkspace: (organizationId: string, name: string) => outcome(() => workspaces.createWorkspace({ organizationId, name })),
  listCollections: () => outcome(() => quelvar.listCollections({ organizationId: "org-demo" })),
  /** A query through a fresh cache with the page's defaults (its retry rule included). */
  queryCollections: () =>
    outcome(() =>
      createQueryClient().fetchQuery({
        queryKey: ["collections"],
        queryFn: () => quelvar.listCollections({ organizationId: "org-demo" }),
        retry: createQueryClient().getDefaultOptions().queries!.retry,
        retryDelay: 10,
      }),
    ),
  saveRequest: (id: string, name: string, expectedVersion: string) =>
    outcome(() => quelvar.saveRequest({ request: { id, name, collectionId: "c1" }, expectedVersion: BigInt(expectedVersion) })),
  staleSaveConflict: async (id: string, expectedVersion: string) => {
    try {
      await quelvar.saveRequest({ request: { id, name: "stale" }, expectedVersion: BigInt(expectedVersion) });
      return null;
    } catch (error) {
      const stored = conflictDetailOf(error, RequestSchema);
      return { ...described(error), stored: stored ? { id: stored.id, name: stored.name, version: stored.version.toString() } : null };
    }
  },
  setSession: (record: SessionRecord) => setSession(record),
  signOutEverywhere: async () => {
    await signOutEverywhere();
    return getSession();
  },
  storedKeys: () => ["movrane.authSession", "movrane.accessToken", "movrane.access_token", "accessToken"].filter((k) => localStorage.getItem(k) !== null),
};

declare global {
  interface Window {
    harness: typeof harness;
  }
}
window.harness = harness;
document.body.dataset.ready = "yes";
