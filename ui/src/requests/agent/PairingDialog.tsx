// The page's pairing display: a modal in its own root that shows the agent's approval code until
// the pairing ends, with Cancel (and Escape) to give up waiting.
import { useLayoutEffect, useRef } from "react";
import type { DesktopAgentKind } from "../roads/desktop";
import { pushEscape } from "../../shell/escape";
import { useFocusTrap } from "../../shell/focus";
import { openOverlay } from "../../shell/overlay";
import { hiddenPairing, usePairingDisplay, type PairingHandle } from "./environment";
import { cancelLabel, codeLabel, pairingDialog } from "./strings";

function PairingDialog({ code, kind, cancel }: { code: string; kind: DesktopAgentKind; cancel: () => void }) {
  const button = useRef<HTMLButtonElement>(null);
  const dialog = useRef<HTMLDivElement>(null);
  useFocusTrap(dialog);
  useLayoutEffect(() => {
    button.current?.focus();
    return pushEscape(cancel);
  }, [cancel]);
  const texts = pairingDialog[kind];
  return (
    <div className="ask-backdrop">
      <div ref={dialog} className="ask-dialog" role="dialog" aria-modal="true" aria-labelledby="pairing-title" aria-describedby="pairing-text">
        <h2 id="pairing-title">{texts.title}</h2>
        <p id="pairing-text">{texts.text}</p>
        <p className="pairing-code" aria-label={codeLabel}>
          {code}
        </p>
        <div className="ask-actions">
          <button ref={button} type="button" onClick={cancel}>
            {cancelLabel}
          </button>
        </div>
      </div>
    </div>
  );
}

export function showPairingDialog(code: string, kind: DesktopAgentKind): PairingHandle {
  if (typeof document === "undefined") return hiddenPairing(code, kind);
  let settle: () => void = () => {};
  const cancelled = new Promise<void>((resolve) => (settle = resolve));
  let close = () => {};
  const cancel = () => {
    settle();
    close();
  };
  close = openOverlay("pairing-root", <PairingDialog code={code} kind={kind} cancel={cancel} />);
  return { code, cancelled, close };
}

/** The page's start-up puts the dialog in place of the display that shows nothing. */
export function installPairingDisplay(): void {
  usePairingDisplay(showPairingDialog);
}
