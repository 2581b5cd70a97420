// The frame's small stub for updates, kept in the start bundle: it starts the silent check four
// seconds after the frame first shows (once in the page's life, desktop only), hears the manual
// what's-new event from the start, and loads the dialogs on first use.
import { lazy, Suspense, useEffect, useState } from "react";
import { isDesktopHost } from "../host/host";

// One chunk for the dialogs and the check: the stub names one import only.
const load = () => import("./FrameUpdates");
const FrameUpdates = lazy(() => load().then((m) => ({ default: m.FrameUpdates })));

export const silentCheckDelayMs = 4000;
/** The window event that opens the what's-new dialog with every note. */
export const manualWhatsNewEvent = "movrane:whats-new-manual";
let silentCheckStarted = false;

function startSilentCheck(): void {
  if (silentCheckStarted) return;
  silentCheckStarted = true;
  // Not cleared when the frame goes: the check belongs to the page, and its dialog shows when
  // the frame is back.
  setTimeout(() => {
    void load().then((m) => m.silentCheck());
  }, silentCheckDelayMs);
}

export function UpdatesSlot() {
  const [desktop] = useState(isDesktopHost);
  const [manualRequests, setManualRequests] = useState(0);

  useEffect(() => {
    if (desktop) startSilentCheck();
  }, [desktop]);

  useEffect(() => {
    const ask = () => setManualRequests((n) => n + 1);
    window.addEventListener(manualWhatsNewEvent, ask);
    return () => window.removeEventListener(manualWhatsNewEvent, ask);
  }, []);

  if (!desktop && manualRequests === 0) return null;
  return (
    <Suspense fallback={null}>
      <FrameUpdates desktop={desktop} manualRequests={manualRequests} />
    </Suspense>
  );
}
