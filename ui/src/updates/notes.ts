// The release notes compiled into the interface, newest first, and the entries one automatic
// what's-new dialog shows.
import { buildInputs } from "../server/build";
import { compareVersions } from "./versions";

export interface ReleaseNote {
  version: string;
  date: string;
  highlights: readonly string[];
}

export const releaseNotes: readonly ReleaseNote[] = [
  {
    version: "1.0.1",
    date: "2026-12-12",
    highlights: [
      'The app version is shown under your avatar in the left rail; Settings → About has the version, build and "Copy version info".',
      "Home shows how many modules are on, and where to turn them on or off.",
      "Clearer wording about how your data is protected.",
    ],
  },
  {
    version: "1.0.0",
    date: "2026-12-12",
    highlights: [
      "Quelvar Desktop 1.0: the first stable release, with automatic updates from here on.",
      `Desktop Agent: the web app at ${buildInputs.webAppOrigin} can send requests through this app to localhost and private networks.`,
      "Collections: SOAP requests, live Server-Sent Events with Stop, WebSocket connections and OpenAPI contract checks.",
      "Tests, Flows (beta) and Diagrams are on by default; switch modules on or off in Settings → Modules.",
      "One-click migration from Postman, Insomnia and Bruno.",
    ],
  },
  {
    version: "0.1.0",
    date: "2026-09-09",
    highlights: [
      "First build of the Quelvar desktop app.",
      "Collections: HTTP, GraphQL, and gRPC requests with environments and scripts.",
      "Home now shows only the modules your role can open.",
    ],
  },
];

export type WhatsNewDecision =
  | { kind: "nothing" }
  /** Store the running version as seen, show nothing. */
  | { kind: "mark-seen" }
  | { kind: "show"; entries: readonly ReleaseNote[] };

/**
 * What the automatic dialog does on a frame shown with `running`, given the version whose notes
 * were seen (null when none) and whether the dialog is on.
 */
export function whatsNewDecision(
  seen: string | null,
  running: string,
  enabled: boolean,
  notes: readonly ReleaseNote[] = releaseNotes,
): WhatsNewDecision {
  // The first start ever has nothing new to tell: the notes start from here.
  if (seen === null) return { kind: "mark-seen" };
  if (seen === running) return { kind: "nothing" };
  const entries = notes.filter((note) => compareVersions(note.version, seen) > 0);
  return enabled && entries.length > 0 ? { kind: "show", entries } : { kind: "mark-seen" };
}
