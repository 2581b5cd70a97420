// After a successful send from a browser page the request and its answer are offered to the hook
// that request sharing sets with `useCaptureHook` (none by default); its failure never reaches
// the sender.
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
