// Send beside the request's target, Stop while this request's send runs; disabled without the
// send permission or while another send of the workspace runs.
import type { Context } from "../operations";
import { useCollectionsStore } from "../store";
import { canSend, sendRequest, stopSend } from "./dispatch";
import { sendTexts } from "./strings";

export function SendButton({ context, requestId }: { context: Context; requestId: string }) {
  const sendingId = useCollectionsStore((s) => s.sendingId);
  const allowed = canSend();
  if (sendingId === requestId) {
    return (
      <button type="button" className="request-send danger" onClick={() => stopSend(requestId)}>
        {sendTexts.stop}
      </button>
    );
  }
  return (
    <button
      type="button"
      className="request-send primary"
      disabled={!allowed || sendingId !== null}
      title={allowed ? undefined : sendTexts.noPermission}
      onClick={() => void sendRequest(context, requestId)}
    >
      {sendTexts.send}
    </button>
  );
}
