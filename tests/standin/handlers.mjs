// What the stand-in's methods do: a seeded demo account, organisation and workspace, the conflict
// of a stale expected version (it carries the stored record), and the two HTTP execution methods,
// which reach loopback peers only. The collection tree lives in collections.mjs.
import { randomUUID } from "node:crypto";
import { connect } from "./deps.mjs";
import { messageSchema } from "./proto.mjs";

const { Code, ConnectError } = connect;

export const demoAccount = {
  id: "user-demo",
  email: "demo@quelvar.example",
  password: "demo-password",
  displayName: "Demo User",
};
export const demoOrganization = { id: "org-demo", name: "Demo organisation", slug: "demo" };
// A fixed UUID, as the product server gives its workspaces: the interface treats any other id as
// a workspace of this computer only.
export const demoWorkspace = { id: "5d1a2c3e-7f40-4b8a-9c61-2e0f4a7b8d93", name: "Demo workspace" };

export const destinationRefused = "destination address is not allowed";
const loopbackHosts = new Set(["127.0.0.1", "localhost", "[::1]"]);

export function seedState(seed = true) {
  const state = {
    accounts: [],
    organizations: [],
    tokens: new Set(),
    workspaces: new Map(),
    collections: new Map(),
    requests: new Map(),
  };
  if (!seed) return state;
  state.accounts.push({ ...demoAccount });
  state.organizations.push({ ...demoOrganization });
  state.workspaces.set(demoWorkspace.id, {
    id: demoWorkspace.id,
    organizationId: demoOrganization.id,
    name: demoWorkspace.name,
    description: "",
    ownerUserId: demoAccount.id,
    createdAt: new Date(0).toISOString(),
    updatedAt: new Date(0).toISOString(),
  });
  return state;
}

function now() {
  return new Date().toISOString();
}

export function requireSignedIn(state, context) {
  const header = context.requestHeader.get("authorization") ?? "";
  const token = header.startsWith("Bearer ") ? header.slice(7) : "";
  if (!state.tokens.has(token)) throw new ConnectError("Sign in first.", Code.Unauthenticated);
}

/** The failure of a save that started from an older version: the stored record rides along. */
export function conflict(schemaName, stored) {
  return new ConnectError("Someone else changed this since you opened it.", Code.FailedPrecondition, undefined, [
    {
      desc: messageSchema("movrane.errors.v1.ErrorDetail"),
      value: { msg: "Someone else changed this since you opened it.", code: "2.1.4", grpcStatus: "FAILED_PRECONDITION" },
    },
    { desc: messageSchema(schemaName), value: stored },
  ]);
}

function notFound(what) {
  return new ConnectError(`${what} was not found.`, Code.NotFound);
}

function loopbackUrl(text) {
  let url;
  try {
    url = new URL(text);
  } catch {
    throw new ConnectError("The request URL is not valid.", Code.InvalidArgument);
  }
  // Decided on the text alone: no name is looked up and nothing is connected before this.
  if (!loopbackHosts.has(url.hostname) || (url.protocol !== "http:" && url.protocol !== "https:")) {
    throw new ConnectError(destinationRefused, Code.PermissionDenied);
  }
  return url;
}

async function fetchPeer(request, signal) {
  const url = loopbackUrl(request.url);
  const method = request.method || "GET";
  const timeout = AbortSignal.timeout(request.timeoutMs > 0 ? request.timeoutMs : 30_000);
  const started = performance.now();
  const response = await fetch(url, {
    method,
    headers: request.headers.map((h) => [h.name, h.value]),
    body: method === "GET" || method === "HEAD" || request.body.length === 0 ? undefined : request.body,
    redirect: request.disableRedirects ? "manual" : "follow",
    signal: AbortSignal.any([timeout, ...(signal ? [signal] : [])]),
  });
  return { response, started, headAt: performance.now() };
}

// The Headers iterator gives every Set-Cookie as its own entry (get("set-cookie") would join them).
function headList(response) {
  return [...response.headers].map(([name, value]) => ({ name, value }));
}

/** The status line as a send result has it: "200 OK", or the code alone. */
function statusLine(response) {
  return `${response.status} ${response.statusText}`.trim();
}

/** The phases measured around the fetch: to the response head, then the body. */
function measured(started, headAt) {
  const end = performance.now();
  return { waitMs: headAt - started, downloadMs: end - headAt, totalMs: end - started, protocol: "http/1.1" };
}

export function dataHandlers(state) {
  return {
    "movrane.identity.v1.IdentityService": {
      listAuthProviders: () => ({ providers: [] }),
      signIn(req) {
        const account = state.accounts.find((a) => a.email === req.email.trim().toLowerCase());
        if (!account || account.password !== req.password) {
          throw new ConnectError("Wrong email or password.", Code.Unauthenticated);
        }
        const token = randomUUID().replaceAll("-", "");
        state.tokens.add(token);
        const organization = state.organizations[0];
        return {
          user: { id: account.id, email: account.email, displayName: account.displayName, status: "active", emailVerified: true },
          accessToken: token,
          accessTokenExpiresAt: new Date(Date.now() + 3_600_000).toISOString(),
          roles: ["owner"],
          permissions: ["*"],
          organizationId: organization?.id ?? "",
          organizationName: organization?.name ?? "",
          organizationSlug: organization?.slug ?? "",
        };
      },
    },
    "movrane.identity.v1.SessionService": {
      signOut(_req, context) {
        const header = context.requestHeader.get("authorization") ?? "";
        state.tokens.delete(header.replace(/^Bearer /, ""));
        return {};
      },
    },
    "movrane.installation.v1.InstallationNoticesService": {
      getInstallationNotices: () => ({ announcements: [], exempt: false }),
    },
    "movrane.workspaces.v1.WorkspaceService": {
      listWorkspaces(req, context) {
        requireSignedIn(state, context);
        return { workspaces: [...state.workspaces.values()].filter((w) => w.organizationId === req.organizationId) };
      },
      createWorkspace(req, context) {
        requireSignedIn(state, context);
        if (req.name.trim() === "") throw new ConnectError("A workspace needs a name.", Code.InvalidArgument);
        const workspace = { id: randomUUID(), organizationId: req.organizationId, name: req.name, description: req.description, createdAt: now(), updatedAt: now() };
        state.workspaces.set(workspace.id, workspace);
        return { workspace };
      },
    },
    "movrane.quelvar.v1.QuelvarService": {
      async executeHttpRequest(req, context) {
        const { response, started, headAt } = await fetchPeer(req, context.signal);
        const body = new Uint8Array(await response.arrayBuffer());
        const timings = measured(started, headAt);
        return {
          statusCode: response.status,
          status: statusLine(response),
          headers: headList(response),
          body,
          durationMs: BigInt(Math.round(timings.totalMs)),
          timings,
        };
      },
      async *streamHttpRequest(req, context) {
        const { response, started, headAt } = await fetchPeer(req.request ?? {}, context.signal);
        yield { part: { case: "head", value: { statusCode: response.status, status: statusLine(response), headers: headList(response) } } };
        for await (const data of response.body ?? []) {
          yield { part: { case: "chunk", value: { data, atMs: BigInt(Math.round(performance.now() - started)) } } };
        }
        const timings = measured(started, headAt);
        yield {
          part: {
            case: "done",
            value: {
              statusCode: response.status,
              status: statusLine(response),
              headers: headList(response),
              durationMs: BigInt(Math.round(timings.totalMs)),
              timings,
            },
          },
        };
      },
    },
  };
}
