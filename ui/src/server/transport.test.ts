// The page's transport against the real stand-in server: addresses, encoding and headers as
// logged, the session and policy rules (also on server streams), redirects and protocol faults.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { Code, ConnectError, createClient as connectClient } from "@connectrpc/connect";
import { WorkspaceService } from "../gen/movrane/workspaces/v1/workspaces_pb.js";
import { QuelvarService } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { SessionService } from "../gen/movrane/identity/v1/identity_pb.js";
import { installFakeBridge } from "../host/fake";
import { startStandinChild, type StandinChild } from "../test/standin";
import { createServerTransport, mfaRequiredEvent, sessionExpiredEvent, takeSignInMessage, type TransportOptions } from "./transport";
import { serverUrlKey } from "./address";
import { sessionKeys, tokenKey } from "./session";

let standin: StandinChild;
beforeAll(async () => {
  standin = await startStandinChild();
});
afterAll(() => standin.stop());
beforeEach(() => standin.reset());
afterEach(() => localStorage.clear());

function client(overrides: Partial<TransportOptions> = {}) {
  const transport = createServerTransport({
    baseUrl: standin.apiUrl,
    clientKind: "web",
    clientVersion: "",
    token: () => "",
    sessionRules: true,
    ...overrides,
  });
  return { workspaces: connectClient(WorkspaceService, transport), quelvar: connectClient(QuelvarService, transport) };
}

async function failure(call: Promise<unknown>): Promise<ConnectError> {
  try {
    await call;
  } catch (error) {
    return ConnectError.from(error);
  }
  throw new Error("the call did not fail");
}

function countEvents(name: string) {
  const seen = { count: 0 };
  const handler = () => (seen.count += 1);
  window.addEventListener(name, handler);
  return { seen, stop: () => window.removeEventListener(name, handler) };
}

describe("server transport", () => {
  it("web page: binary POST to {base}/{service}/{method}, trimmed bearer token, no version header", async () => {
    await standin.addToken("tok");
    await client({ token: () => " tok " }).workspaces.listWorkspaces({ organizationId: "org-demo" });
    const [call] = await standin.calls();
    expect(call.path).toBe("/api/movrane.workspaces.v1.WorkspaceService/ListWorkspaces");
    expect(call.headers["content-type"]).toBe("application/proto");
    expect(call.headers["authorization"]).toBe("Bearer tok");
    expect(call.headers["movrane-client"]).toBe("web");
    expect(call.headers).not.toHaveProperty("movrane-client-version");
    expect(call.request).toEqual({ organizationId: "org-demo" });
  });

  it("no token: no Authorization header", async () => {
    await failure(client({ token: () => "   " }).workspaces.listWorkspaces({}));
    const [call] = await standin.calls();
    expect(call.headers).not.toHaveProperty("authorization");
  });

  it("desktop page: stored server address, client kind and version from the page load", async () => {
    const bridge = installFakeBridge();
    localStorage.setItem(serverUrlKey, `${standin.apiUrl}///`);
    localStorage.setItem(tokenKey, "desk");
    await standin.addToken("desk");
    vi.resetModules();
    try {
      const page = await import("./transport");
      await page.createClient(WorkspaceService).listWorkspaces({ organizationId: "org-demo" });
      const [call] = await standin.calls();
      expect(call.path).toBe("/api/movrane.workspaces.v1.WorkspaceService/ListWorkspaces");
      expect(call.headers["movrane-client"]).toBe("desktop");
      expect(call.headers["movrane-client-version"]).toBe("1.0.1");
      expect(call.headers["authorization"]).toBe("Bearer desk");
    } finally {
      bridge.uninstall();
    }
  });

  it("unauthenticated: removes the four keys, raises the event once, the error reaches the caller", async () => {
    for (const key of sessionKeys) localStorage.setItem(key, "x");
    const events = countEvents(sessionExpiredEvent);
    const error = await failure(client({ token: () => "stale" }).workspaces.listWorkspaces({}));
    events.stop();
    expect(error.code).toBe(Code.Unauthenticated);
    expect(sessionKeys.filter((key) => localStorage.getItem(key) !== null)).toEqual([]);
    expect(events.seen.count).toBe(1);
    expect(await standin.calls()).toHaveLength(1);
  });

  it("security policy markers", async () => {
    await standin.fault("ListWorkspaces", { code: "PermissionDenied", message: "Set up two-step verification.", headers: { "Movrane-Security-Policy": " mfa_required " } });
    const mfa = countEvents(mfaRequiredEvent);
    await failure(client().workspaces.listWorkspaces({}));
    mfa.stop();
    expect(mfa.seen.count).toBe(1);

    await standin.fault("ListWorkspaces", { code: "PermissionDenied", message: "Your session ended.", headers: { "movrane-security-policy": "session_revoked" } });
    await failure(client().workspaces.listWorkspaces({}));
    expect(takeSignInMessage()).toBe("Your session ended.");
    expect(takeSignInMessage()).toBeUndefined();
  });

  it("a server stream that fails while it is read goes through the same rules", async () => {
    localStorage.setItem(tokenKey, "x");
    await standin.fault("StreamHttpRequest", { code: "Unauthenticated", message: "Sign in again." });
    const events = countEvents(sessionExpiredEvent);
    const read = async () => {
      for await (const part of client().quelvar.streamHttpRequest({})) void part;
    };
    const error = await failure(read());
    events.stop();
    expect(error.code).toBe(Code.Unauthenticated);
    expect(events.seen.count).toBe(1);
    expect(localStorage.getItem(tokenKey)).toBeNull();
  });

  it("a redirect answer fails the call and the target is never asked", async () => {
    await standin.fault("ListCollections", { raw: { status: 307, headers: { location: `${standin.apiUrl}/movrane.quelvar.v1.QuelvarService/ListMocks` } } });
    const error = await failure(client().quelvar.listCollections({}));
    expect(error).toBeInstanceOf(ConnectError);
    expect((await standin.calls()).map((c) => c.path)).toEqual(["/api/movrane.quelvar.v1.QuelvarService/ListCollections"]);
  });

  it("a response that breaks the protocol fails once, without a retry", async () => {
    await standin.fault("ListCollections", { raw: { status: 200, headers: { "content-type": "text/html" }, body: "<html>proxy</html>" } });
    const error = await failure(client().quelvar.listCollections({}));
    expect(error.rawMessage).toBe("unsupported content type text/html");
    expect(await standin.calls()).toHaveLength(1);
  });

  it("the fixed-token client ignores its failure", async () => {
    const { callWithFixedToken } = await import("./transport");
    await standin.fault("SignOut", { code: "Unavailable", message: "down" });
    await expect(callWithFixedToken(SessionService, "fixed", (c) => c.signOut({}))).resolves.toBeUndefined();
  });
});
