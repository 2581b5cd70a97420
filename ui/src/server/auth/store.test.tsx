// The session store over the stored record, and the gate's answer to the foundation's events.
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { sessionKey, sessionKeys, tokenKey, type SessionRecord } from "../session";
import { mfaRequiredEvent, sessionExpiredEvent } from "../transport";
import { getSession, hasPermission, onSignOut, setSession, signOut, useSession } from "./store";
import { SessionGate } from "./SessionGate";
import { supportView, titles } from "./strings";
import { testUser, sessionRecord } from "../../test/session";

const user = testUser({ email: "ana@example.org", displayName: "Ana" });
function record(extra: Partial<SessionRecord> = {}): SessionRecord {
  return sessionRecord({ user, organizationId: "o1", roles: ["member"], permissions: ["collections.read"], ...extra });
}

afterEach(() => {
  cleanup();
  signOut();
  localStorage.clear();
});

describe("session store", () => {
  it("setSession stores record and token and publishes; signOut removes all four keys", () => {
    localStorage.setItem("movrane.access_token", "old");
    localStorage.setItem("accessToken", "older");
    setSession(record());
    expect(JSON.parse(localStorage.getItem(sessionKey)!)).toEqual(record({ accessTokenExpiresAt: getSession()!.accessTokenExpiresAt }));
    expect(localStorage.getItem(tokenKey)).toBe("tok");
    expect(useSession.getState().session?.user.id).toBe("u1");
    let cleaned = 0;
    const stop = onSignOut(() => (cleaned += 1));
    signOut();
    stop();
    expect(sessionKeys.filter((k) => localStorage.getItem(k) !== null)).toEqual([]);
    expect(getSession()).toBeNull();
    expect(cleaned).toBe(1);
  });

  it.each([
    [["collections.read"], "collections.read", true],
    [["collections.read"], "members.manage", false],
    [["*"], "members.manage", true],
    [[], "collections.read", false],
  ])("permissions %j grant %s: %s", (permissions, name, granted) => {
    setSession(record({ permissions }));
    expect(hasPermission(name)).toBe(granted);
  });

  it("without a session nothing is granted", () => {
    expect(hasPermission("*")).toBe(false);
  });
});

function renderGate() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <SessionGate>
        <p>the application</p>
      </SessionGate>
    </QueryClientProvider>,
  );
}

describe("session gate", () => {
  it("shows the application while signed in and the sign-in screen after the session-expired event", () => {
    setSession(record());
    renderGate();
    expect(screen.getByText("the application")).toBeTruthy();
    act(() => void window.dispatchEvent(new Event(sessionExpiredEvent)));
    expect(screen.queryByText("the application")).toBeNull();
    expect(screen.getByRole("heading", { name: titles.signIn })).toBeTruthy();
  });

  it("the two-step event puts the set-up screen in front until the session ends", () => {
    setSession(record());
    renderGate();
    act(() => void window.dispatchEvent(new Event(mfaRequiredEvent)));
    expect(screen.getByRole("heading", { name: titles.setup })).toBeTruthy();
    act(() => signOut());
    act(() => setSession(record()));
    expect(screen.getByText("the application")).toBeTruthy();
  });

  it('a support view shows the banner above the application; "End view" signs out', async () => {
    setSession(record({ supportViewerEmail: "help@example.org", accessTokenExpiresAt: new Date(Date.now() + 11_000).toISOString() }));
    renderGate();
    expect(screen.getByRole("status").textContent).toContain(`${supportView.before}ana@example.org${supportView.after}`);
    expect(screen.getByText("the application")).toBeTruthy();
    act(() => screen.getByRole("button", { name: supportView.end }).click());
    expect(getSession()).toBeNull();
  });

  it("a support view is signed out when its expiry is reached, and never renewed", async () => {
    vi.useFakeTimers();
    try {
      setSession(record({ supportViewerEmail: "help@example.org", accessTokenExpiresAt: new Date(Date.now() + 60_000).toISOString() }));
      renderGate();
      await act(() => vi.advanceTimersByTimeAsync(59_000));
      expect(getSession()).not.toBeNull();
      await act(() => vi.advanceTimersByTimeAsync(1_000));
      expect(getSession()).toBeNull();
      expect(screen.getByRole("heading", { name: titles.signIn })).toBeTruthy();
    } finally {
      vi.useRealTimers();
    }
  });
});
