// The desktop's approval dialog: the sites waiting for an answer, from the agent's status and its
// events, the first of them as a modal with its code; Allow or Deny answers the agent at once.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { agentStatus, answerPairing, onAgentChanged, onPairingRequest, type PendingPairing } from "../host/agent";
import { mergePending, siteLabel, stillPending } from "./approval";
import { ask } from "./ask";
import { pushEscape } from "./escape";
import { useFocusTrap } from "./focus";
import { texts } from "./strings";

function usePending(): [PendingPairing[], (id: string) => void] {
  const [list, setList] = useState<PendingPairing[]>([]);
  useEffect(() => {
    let active = true;
    const stops: Array<() => Promise<void>> = [];
    const keep = (stop: () => Promise<void>) => (active ? stops.push(stop) : void stop());
    const read = (update: (list: PendingPairing[], pending: PendingPairing[]) => PendingPairing[]) =>
      agentStatus().then(
        (status) => active && setList((list) => update(list, status.pending)),
        () => {},
      );
    void read(mergePending);
    onPairingRequest((request) => setList((list) => mergePending(list, [request]))).then(keep, () => {});
    onAgentChanged(() => void read(stillPending)).then(keep, () => {});
    return () => {
      active = false;
      for (const stop of stops) void stop();
    };
  }, []);
  return [list, (id) => setList((list) => list.filter((entry) => entry.id !== id))];
}

function Approval({ request, answer }: { request: PendingPairing; answer: (approve: boolean) => void }) {
  const allow = useRef<HTMLButtonElement>(null);
  const dialog = useRef<HTMLDivElement>(null);
  useFocusTrap(dialog);
  const latest = useRef(answer);
  useEffect(() => {
    latest.current = answer;
  });
  const t = texts.approval;
  useLayoutEffect(() => {
    allow.current?.focus();
    // Escape answers no, as in every question dialog.
    return pushEscape(() => latest.current(false));
  }, []);
  return (
    <div className="ask-backdrop">
      <div ref={dialog} className="ask-dialog" role="alertdialog" aria-modal="true" aria-labelledby="approval-title" aria-describedby="approval-text">
        <h2 id="approval-title">{t.title(siteLabel(request.origin))}</h2>
        <p id="approval-text">{t.text(request.origin)}</p>
        <p>{t.sameCode}</p>
        <p className="pairing-code" data-testid="approval-code">
          {request.code}
        </p>
        <p className="ask-description">{t.later}</p>
        <div className="ask-actions">
          <button type="button" onClick={() => answer(false)}>
            {t.deny}
          </button>
          <button ref={allow} type="button" className="primary" onClick={() => answer(true)}>
            {t.allow}
          </button>
        </div>
      </div>
    </div>
  );
}

export function ApprovalDialog() {
  const [pending, remove] = usePending();
  const first = pending[0];
  if (!first) return null;
  const answer = (approve: boolean) => {
    remove(first.id);
    answerPairing(first.id, approve).catch((error: unknown) => void ask(String(error), { notice: true }));
  };
  return <Approval key={first.id} request={first} answer={answer} />;
}
