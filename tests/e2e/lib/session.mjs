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

/** Points the window at the stand-in, stores the session and reloads, at `path` when given. */
export async function signInWindow(H, apiUrl, path = null) {
  await H.run(
    `localStorage.setItem("quelvar.desktop.serverUrl", args[0]);
     localStorage.setItem("movrane.authSession", args[1]);
     if (args[2] !== null) history.replaceState(null, "", args[2]);
     location.reload();
     return true;`,
    apiUrl,
    sessionRecord(),
    path,
  );
}
