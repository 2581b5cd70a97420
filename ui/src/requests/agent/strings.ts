// Every sentence of the local agent client: its failures and the pairing dialog. The failures
// name the desktop program for both kinds of agent; only the dialog differs by kind.
import type { DesktopAgentKind } from "../roads/desktop";

export { desktopAgentNotRunningText as noAgentText } from "../roads/strings";

export function noGrpcText(agentName: string): string {
  return `${agentName} on this computer cannot send gRPC yet. Update it, then send the request again.`;
}

export function didNotAnswerText(failure: string): string {
  return `Quelvar Desktop did not answer (${failure}). Check that it is still running.`;
}

export function answeredText(status: number): string {
  return `Quelvar Desktop answered ${status}.`;
}

export const pairingNotStartedText = "Quelvar Desktop did not start the approval.";
export const deniedText =
  "The request was denied in Quelvar Desktop. To allow this web app later, send the request again and choose Allow there.";
export const expiredText = "Nobody answered in Quelvar Desktop in time. Send the request again and choose Allow there.";
export const cancelledText = "You cancelled the approval in Quelvar Desktop.";
export const streamFailedText = "Quelvar Desktop could not send the request.";
export const noResultText = "Quelvar Desktop ended the call without a response.";

export const pairingDialog: Record<DesktopAgentKind, { title: string; text: string }> = {
  desktop: {
    title: "Allow this web app in Quelvar Desktop",
    text: "Quelvar Desktop is asking whether this web app may send requests from your computer. Choose Allow there if it shows this code:",
  },
  cli: {
    title: "Allow this web app in the Quelvar agent",
    text: 'The Quelvar agent is asking in its terminal whether this web app may send requests from your computer. Answer y there if it shows this code (or run "quelvar agent approve" with it):',
  },
};

export const codeLabel = "Approval code";
export const cancelLabel = "Cancel";
