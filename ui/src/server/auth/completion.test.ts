// Sign-in completion: the empty-user failure, the cache emptied before the session is published,
// the module map without empty ids, and no "login" event for a support view.
import { afterEach, describe, expect, it } from "vitest";
import { create } from "@bufbuild/protobuf";
import { QueryClient } from "@tanstack/react-query";
import { SignInResponseSchema } from "../../gen/movrane/identity/v1/identity_pb.js";
import { completeSignIn } from "./completion";
import { getSession, signOut, useSession } from "./store";

afterEach(() => signOut());

function reply(extra: Record<string, unknown> = {}) {
  return create(SignInResponseSchema, {
    user: { id: "u1", email: "ana@example.org", displayName: "Ana", emailVerified: true },
    accessToken: "tok",
    accessTokenExpiresAt: "2099-01-01T00:00:00Z",
    roles: ["owner"],
    permissions: ["*"],
    moduleVisibility: [
      { moduleId: "tests", visible: false },
      { moduleId: "", visible: true },
      { moduleId: "flows", visible: true },
    ],
    organizationId: "o1",
    organizationName: "Org",
    ...extra,
  });
}

function deps() {
  const queryClient = new QueryClient();
  queryClient.setQueryData(["collections"], ["from the previous user"]);
  const seen: string[] = [];
  const modules: Array<Record<string, boolean>> = [];
  // The cache must be empty by the time anybody sees the new session.
  const stop = useSession.subscribe((state) => {
    if (state.session) seen.push(`session, cache ${queryClient.getQueryCache().getAll().length}`);
  });
  return {
    seen,
    modules,
    stop,
    deps: {
      queryClient,
      publishModules: (map: Record<string, boolean>) => void modules.push(map),
      track: (event: string) => void seen.push(event),
    },
  };
}

describe("sign-in completion", () => {
  it("empties the cache, sends login, hands over the module map, then publishes", () => {
    const d = deps();
    completeSignIn(reply(), d.deps);
    d.stop();
    expect(d.seen).toEqual(["login", "session, cache 0"]);
    expect(d.modules).toEqual([{ tests: false, flows: true }]);
    expect(getSession()).toMatchObject({
      accessToken: "tok",
      organizationSlug: "",
      moduleVisibility: { tests: false, flows: true },
      user: { id: "u1", email: "ana@example.org" },
    });
    expect(getSession()).not.toHaveProperty("supportViewerEmail");
  });

  it("a support view sends no login event and keeps the viewer's e-mail", () => {
    const d = deps();
    completeSignIn(reply({ supportViewerEmail: "help@example.org" }), d.deps);
    d.stop();
    expect(d.seen).toEqual(["session, cache 0"]);
    expect(getSession()?.supportViewerEmail).toBe("help@example.org");
  });

  it("a reply without a user fails and publishes nothing", () => {
    const d = deps();
    expect(() => completeSignIn(reply({ user: undefined }), d.deps)).toThrow("Identity service returned an empty user.");
    d.stop();
    expect(getSession()).toBeNull();
    expect(d.deps.queryClient.getQueryData(["collections"])).toEqual(["from the previous user"]);
  });
});
