// One Google sign-in attempt for a Gmail connection: started on the server, its address opened
// in the system browser, then its state asked for every 2 s for at most 11 minutes.
import type { FlowConnection } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { quelvarClient } from "../../server/clients";
import { userTextOf } from "../../server/errors";
import { gmailTexts } from "../strings";
import type { Place } from "./data";

export const pollEveryMs = 2_000;
export const giveUpAfterMs = 11 * 60_000;

export interface AttemptInput {
  name: string;
  /** The connection signed in again, or empty for a new one. */
  connectionId: string;
  clientId: string;
  clientSecret: string;
}

export type AttemptEnd = { kind: "connected"; connection: FlowConnection; email: string } | { kind: "failed"; text: string };

/** Starts an attempt; `end` is called once unless it is stopped first. Returns the stop function. */
export function startGmailAttempt(place: Place, input: AttemptInput, open: (url: string) => Promise<void>, end: (result: AttemptEnd) => void): () => void {
  let stopped = false;
  let timer: ReturnType<typeof setInterval> | undefined;
  const finish = (result: AttemptEnd) => {
    if (stopped) return;
    stopped = true;
    if (timer !== undefined) clearInterval(timer);
    end(result);
  };
  void (async () => {
    let attemptId: string;
    try {
      const started = await quelvarClient().startFlowGmailConnect({ ...place, ...input });
      attemptId = started.attemptId;
      if (stopped) return;
      await open(started.authorizeUrl);
    } catch (error) {
      finish({ kind: "failed", text: userTextOf(error, gmailTexts.startFailed) });
      return;
    }
    if (stopped) return;
    const since = Date.now();
    let asking = false;
    timer = setInterval(() => {
      if (Date.now() - since >= giveUpAfterMs) {
        finish({ kind: "failed", text: gmailTexts.expired });
        return;
      }
      if (asking) return;
      asking = true;
      quelvarClient()
        .getFlowGmailConnect({ ...place, attemptId })
        .then((state) => {
          if (state.status === "connected" && state.connection) finish({ kind: "connected", connection: state.connection, email: state.email });
          else if (state.status === "failed") finish({ kind: "failed", text: state.message || gmailTexts.failed });
        })
        .catch((error: unknown) => finish({ kind: "failed", text: userTextOf(error, gmailTexts.checkFailed) }))
        .finally(() => {
          asking = false;
        });
    }, pollEveryMs);
  })();
  return () => {
    stopped = true;
    if (timer !== undefined) clearInterval(timer);
  };
}
