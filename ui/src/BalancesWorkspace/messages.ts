// The budget's global messages: the roadmap while the workspace is open and nothing failed, the
// failure with its sentence after a failed action, and nothing once the workspace is left.
import { userTextOf } from "../server";
import { useShellStore } from "../shell/store";
import { texts } from "./strings";

const m = texts.messages;

export function showRoadmap(): void {
  useShellStore.getState().setGlobalMessage({ title: m.roadmapTitle, description: m.roadmapDescription, steps: [...m.roadmapSteps], tone: "info" });
}

/** A failed action: the server's sentence (or a local check's), until the next successful action. */
export function showFailure(error: unknown): void {
  useShellStore.getState().setGlobalMessage({ title: m.failedTitle, description: userTextOf(error, m.fallback), steps: [...m.failedSteps], tone: "error" });
}

export function clearMessage(): void {
  useShellStore.getState().clearGlobalMessage();
}
