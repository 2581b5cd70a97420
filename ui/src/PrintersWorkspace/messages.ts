// The workspace's one-line status message: each action's outcome, shown for 10 seconds, a newer
// message replacing an older one.
import { create } from "zustand";

export const messageLifetimeMs = 10_000;

export type MessageTone = "info" | "success" | "error";

export interface PrinterMessage {
  text: string;
  tone: MessageTone;
  /** Counts up, so the same text shown twice still starts its own 10 seconds. */
  serial: number;
}

interface MessageStore {
  message: PrinterMessage | null;
  show(text: string, tone?: MessageTone): void;
  clear(): void;
}

let timer: ReturnType<typeof setTimeout> | undefined;
let serial = 0;

export const usePrinterMessage = create<MessageStore>((set) => ({
  message: null,
  show(text, tone = "info") {
    clearTimeout(timer);
    serial += 1;
    set({ message: { text, tone, serial } });
    timer = setTimeout(() => set({ message: null }), messageLifetimeMs);
  },
  clear() {
    clearTimeout(timer);
    set({ message: null });
  },
}));

export const showMessage = (text: string, tone?: MessageTone) => usePrinterMessage.getState().show(text, tone);
