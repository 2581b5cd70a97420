// What the frame shows of updates: the update dialog and the automatic what's-new dialog in the
// desktop, and the what's-new dialog with every note whenever it is asked for.
import { useEffect, useState } from "react";
import { appVersion } from "../host/services";
import { releaseNotes, whatsNewDecision, type ReleaseNote } from "./notes";
import { useUpdateStore } from "./store";
import { UpdateDialog } from "./UpdateDialog";
import { markSeen, seenVersion, setWhatsNewEnabled, whatsNewEnabled } from "./whatsNew";
import { WhatsNewDialog } from "./WhatsNewDialog";

/** The quiet check that the frame starts once, a while after it first shows. */
export function silentCheck(): Promise<void> {
  return useUpdateStore.getState().checkForUpdate({ silent: true });
}

type Shown = { automatic: true; entries: readonly ReleaseNote[]; running: string } | { automatic: false; entries: readonly ReleaseNote[] };

/** `manualRequests` counts the asks for the manual dialog since the frame mounted. */
export function FrameUpdates({ desktop, manualRequests }: { desktop: boolean; manualRequests: number }) {
  const [shown, setShown] = useState<Shown | null>(null);

  useEffect(() => {
    if (manualRequests > 0) setShown({ automatic: false, entries: releaseNotes });
  }, [manualRequests]);

  // Each time the frame is shown (after each sign-in), in the desktop only.
  useEffect(() => {
    if (!desktop) return;
    let live = true;
    appVersion().then(
      (running) => {
        if (!live) return;
        const decision = whatsNewDecision(seenVersion(), running, whatsNewEnabled());
        if (decision.kind === "mark-seen") markSeen(running);
        else if (decision.kind === "show") setShown((now) => now ?? { automatic: true, entries: decision.entries, running });
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [desktop]);

  const close = (optOut: boolean) => {
    if (shown?.automatic) {
      markSeen(shown.running);
      if (optOut) setWhatsNewEnabled(false);
    }
    setShown(null);
  };

  return (
    <>
      {desktop && <UpdateDialog />}
      {shown !== null && <WhatsNewDialog key={shown.automatic ? "auto" : "manual"} entries={shown.entries} automatic={shown.automatic} onClose={close} />}
    </>
  );
}
