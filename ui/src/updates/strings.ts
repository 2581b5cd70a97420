// The texts of updates and what's new: the update dialog, the About pieces, the install sources
// and the what's-new dialog, in one place.
export const updateTexts = {
  browserOnly: "Updates are only available in the installed desktop app.",
  checkFailed: "Could not check for updates.",
  cannotSelfUpdate: (siteHost: string) =>
    `This version of Quelvar cannot install updates by itself. Download the new version from ${siteHost} and install it over this one; your data stays.`,
  installFailed: (message: string | null, siteHost: string) =>
    `The update could not be installed${message === null ? "" : ` (${message})`}. You can download the new version from ${siteHost} instead.`,

  dialog: {
    caption: "Update available",
    title: (version: string) => `Quelvar ${version} is ready to install`,
    ready: "Restart to apply the update. Your workspace and drafts are saved before restarting.",
    downloading: "Downloading the update. The app will restart automatically when it is ready.",
    notesHeading: "What's in this release",
    downloadingIndeterminate: "Downloading…",
    percent: (n: number) => `${n}%`,
    progressLabel: "Download progress",
    later: "Later",
    install: "Update & Restart",
    installing: "Installing…",
    downloadFrom: (siteHost: string) => `Download from ${siteHost}`,
  },

  about: {
    heading: "Updates",
    managed: (label: string) => `Updates come from ${label}`,
    checking: "Checking…",
    available: (version: string) => `Version ${version} is available`,
    installing: (version: string) => `Installing version ${version}…`,
    upToDate: "You are on the latest version",
    error: "Could not check for updates",
    notChecked: "Not checked yet",
    lastChecked: "Last checked",
    never: "Never",
    runCommand: (command: string) => `To update, run ${command}.`,
    check: "Check for updates",
  },

  whatsNew: {
    title: (version: string) => `What's new in Quelvar ${version}`,
    entryVersion: (version: string) => `v${version}`,
    dontShow: "Don't show this again after future updates",
    gotIt: "Got it",
  },
} as const;

/** How the interface names an install source, and the command that updates it where there is one. */
export const installSources: Readonly<Record<string, { label: string; command?: string }>> = {
  snap: { label: "Snap", command: "sudo snap refresh quelvar" },
  flatpak: { label: "Flatpak", command: "flatpak update" },
  aur: { label: "the AUR (pacman)", command: "yay -Syu quelvar-bin" },
  scoop: { label: "Scoop", command: "scoop update quelvar" },
  homebrew: { label: "Homebrew" },
  winget: { label: "winget" },
  chocolatey: { label: "Chocolatey" },
};

export function installSourceLabel(source: string): string {
  return Object.hasOwn(installSources, source) ? installSources[source].label : source;
}

export function installSourceCommand(source: string): string | null {
  return Object.hasOwn(installSources, source) ? (installSources[source].command ?? null) : null;
}
