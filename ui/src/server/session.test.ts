// The stored session's validity rule (which records are removed, which only ignored), the token
// getter and storage that refuses access.
import { afterEach, describe, expect, it } from "vitest";
import { accessToken, clearStoredSession, readStoredSession, sessionKey, sessionKeys, tokenKey } from "./session";

const now = Date.parse("2026-06-01T12:00:00Z");
const user = { id: "u1", email: "a@example.org", displayName: "A", status: "active", createdAt: "", updatedAt: "", emailVerified: true };
function record(overrides: Record<string, unknown> = {}) {
  return JSON.stringify({
    accessToken: "tok-record",
    accessTokenExpiresAt: "2026-06-01T13:00:00Z",
    user,
    organizationId: "o1",
    roles: [],
    permissions: [],
    ...overrides,
  });
}

function storeAll(sessionText: string) {
  localStorage.setItem(sessionKey, sessionText);
  localStorage.setItem(tokenKey, " tok-alone ");
  localStorage.setItem("movrane.access_token", "old");
  localStorage.setItem("accessToken", "older");
}

function storedKeys() {
  return sessionKeys.filter((key) => localStorage.getItem(key) !== null);
}

afterEach(() => localStorage.clear());

describe("stored session", () => {
  const cases: Array<[string, string, "valid" | "removed" | "ignored"]> = [
    ["a valid record", record(), "valid"],
    ["text that is not JSON", "{not json", "removed"],
    ["JSON that is not an object", "42", "removed"],
    ["an unreadable expiry", record({ accessTokenExpiresAt: "soon" }), "removed"],
    ["an expiry exactly 10 s ahead", record({ accessTokenExpiresAt: new Date(now + 10_000).toISOString() }), "removed"],
    ["an expiry in the past", record({ accessTokenExpiresAt: "2026-06-01T11:00:00Z" }), "removed"],
    ["an expiry 10.001 s ahead", record({ accessTokenExpiresAt: new Date(now + 10_001).toISOString() }), "valid"],
    ["no token", record({ accessToken: "" }), "ignored"],
    ["no user id", record({ user: { ...user, id: "" } }), "ignored"],
    ["no user", record({ user: undefined }), "ignored"],
  ];
  it.each(cases)("%s is %s", (_name, text, outcome) => {
    storeAll(text);
    const read = readStoredSession(now);
    if (outcome === "valid") {
      expect(read?.accessToken).toBe("tok-record");
      expect(storedKeys()).toHaveLength(4);
      expect(accessToken(now)).toBe("tok-record");
    } else if (outcome === "removed") {
      expect(read).toBeNull();
      expect(storedKeys()).toEqual([]);
      expect(accessToken(now)).toBe("");
    } else {
      expect(read).toBeNull();
      expect(storedKeys()).toHaveLength(4);
      expect(accessToken(now)).toBe("tok-alone");
    }
  });

  it("fills the optional fields on reading", () => {
    storeAll(record());
    const read = readStoredSession(now)!;
    expect(read.moduleVisibility).toEqual({});
    expect(read.organizationName).toBe("");
    expect(read.organizationSlug).toBe("");
  });

  it("removes all four keys", () => {
    storeAll(record());
    clearStoredSession();
    expect(storedKeys()).toEqual([]);
  });

  it("storage that throws reads as no session, and removal is skipped quietly", () => {
    const get = Storage.prototype.getItem;
    const remove = Storage.prototype.removeItem;
    Storage.prototype.getItem = () => {
      throw new Error("denied");
    };
    Storage.prototype.removeItem = () => {
      throw new Error("denied");
    };
    try {
      expect(readStoredSession(now)).toBeNull();
      expect(accessToken(now)).toBe("");
      expect(() => clearStoredSession()).not.toThrow();
    } finally {
      Storage.prototype.getItem = get;
      Storage.prototype.removeItem = remove;
    }
  });
});
