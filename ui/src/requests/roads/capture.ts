// After a successful send from a browser page the request and its answer are offered to request
// sharing. Sharing is not part of this interface yet, so the hook does nothing; whatever it does
// later, its failure never reaches the sender.
import type { SendInput, SendResult } from "./types";

export type CaptureHook = (input: SendInput, result: SendResult) => Promise<void> | void;

let hook: CaptureHook = () => {};

export function useCaptureHook(next: CaptureHook): void {
  hook = next;
}

export function captureAfterSend(input: SendInput, result: SendResult): void {
  try {
    void Promise.resolve(hook(input, result)).catch(() => {});
  } catch {
    // A failing capture must not fail the send.
  }
}
