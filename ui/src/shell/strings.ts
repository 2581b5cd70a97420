// The shell's own texts (frame, picker, rail, banners, dialogs), kept in one place.
export const texts = {
  placeholderLine: "This workspace uses the shared Quelvar shell, theme tokens, RBAC module id, and route boundary.",
  loadingWorkspace: "Loading workspace...",
  boundaryTitle: "Something went wrong on this screen.",
  tryAgain: "Try again",

  picker: {
    fallbackName: "Workspace",
    search: "Search workspaces...",
    create: "Create",
    newWorkspace: "New workspace",
    viewAll: "View all workspaces",
    invite: "Invite people",
    signOut: "Sign out",
    noneFound: "No workspaces found.",
    rename: "Rename workspace",
    remove: "Delete workspace",
    deleteTitle: "Delete workspace",
    deleteBody: "This workspace will be removed for everyone who has access. Only the user who created it can delete it.",
    cancel: "Cancel",
    deleteConfirm: "Delete workspace",
    deleteFailedTitle: "Workspace delete failed",
    deleteFailedFallback: "Could not delete workspace.",
    deleteFailedSteps: ["Only the workspace creator can delete it.", "Check backend permissions and try again."],
    createdLocallyTitle: "Workspace created on this computer only",
    createFailedFallback: "Could not create workspace.",
  },

  rail: {
    label: "Modules",
    beta: "BETA",
    betaTooltip: "Beta: works, but still changing",
    expand: "Expand left menu",
    collapse: "Collapse left menu",
    expandTip: "Expand menu",
    collapseTip: "Collapse menu",
    theme: "Toggle theme",
    openAbout: ". Open About",
    versionDetails: "Click for details and what's new",
    /** The user badge's name for assistive technology: who is signed in, and where it leads. */
    userBadge: (who: string) => (who === "" ? "Open Settings" : `${who}, open Settings`),
  },

  dismiss: "Dismiss",
  ok: "OK",
  cancel: "Cancel",

  consent: {
    text: "We use Google Analytics and Microsoft Clarity cookies to see how the app is used and fix what gets in the way. Clarity hides all text you type and see. Nothing is used for ads.",
    privacy: "Privacy policy",
    decline: "Decline",
    accept: "Accept",
  },

  approval: {
    title: (site: string) => `Allow ${site} to send requests from this computer?`,
    text: (origin: string) =>
      `The Quelvar web app at ${origin} wants to send requests through Quelvar Desktop. They can reach localhost, your network and VPN, with your cookies and headers as written.`,
    sameCode: "Allow it only if the web app shows the same code:",
    later: "You can remove the site later in Settings | Profile | Web app.",
    deny: "Deny",
    allow: "Allow",
  },
} as const;

/** "1 module", "{n} modules". */
export function countOf(n: number, one: string, many: string): string {
  return n === 1 ? `1 ${one}` : `${n} ${many}`;
}
