// A signed-in session record for unit tests: a token that lives an hour and every permission;
// a test overrides the fields it is about.
import type { SessionRecord, SessionUser } from "../server/session";

export function testUser(change: Partial<SessionUser> = {}): SessionUser {
  return { id: "u1", email: "a@x.io", displayName: "A", status: "active", createdAt: "", updatedAt: "", emailVerified: true, ...change };
}

export function sessionRecord(change: Partial<SessionRecord> = {}): SessionRecord {
  return {
    accessToken: "tok",
    accessTokenExpiresAt: new Date(Date.now() + 3_600_000).toISOString(),
    user: testUser(),
    organizationId: "org",
    organizationName: "Org",
    organizationSlug: "org",
    roles: [],
    permissions: ["*"],
    moduleVisibility: {},
    ...change,
  };
}
