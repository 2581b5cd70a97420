// A signed-in session record as the interface stores it, for tests that start past sign-in:
// the stand-in's demo user in its demo organisation with every permission, token "tok".
export function sessionRecord(change = {}) {
  return JSON.stringify({
    accessToken: "tok",
    accessTokenExpiresAt: new Date(Date.now() + 3_600_000).toISOString(),
    user: { id: "user-demo", email: "demo@quelvar.example", displayName: "Demo User", status: "active", createdAt: "", updatedAt: "", emailVerified: true },
    organizationId: "org-demo",
    organizationName: "Demo organisation",
    organizationSlug: "demo",
    roles: ["owner"],
    permissions: ["*"],
    moduleVisibility: {},
    ...change,
  });
}
