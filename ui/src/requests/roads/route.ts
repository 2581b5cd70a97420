// The one road chooser every sender goes through: inside the desktop host the stored preference
// picks the host or the server; in a browser page the agent, the extension or the server, by the
// preference and whether the target is private.
import { isDesktopHost } from "../../host/host";
import { userTextOf } from "../../server";
import { captureAfterSend } from "./capture";
import { DesktopAgentError, desktopAgent, sendDesktop } from "./desktop";
import { ExtensionError, extensionStatus, sendExtension } from "./extension";
import { sendLocal } from "./local";
import { desktopPreference, webPreference, type WebPreference } from "./prefs";
import { isPrivateUrl } from "./private";
import { sendServer } from "./server";
import {
  desktopAgentMissingText,
  destinationRefusedPattern,
  extensionMissingText,
  serverCannotReachText,
} from "./strings";
import type { SendInput, SendResult, Senders, SentVia, StreamOptions } from "./types";

export const senders: Senders = {
  local: (input, stream) => sendLocal(input, stream),
  server: (input, stream) => sendServer(input, stream),
  extension: (input, stream) => sendExtension(input, stream),
  desktop: (input, stream) => sendDesktop(input, stream),
};

export type BrowserRoad = Exclude<SentVia, "local">;

/** The choice rule of a browser page. */
export function chooseRoad(preference: WebPreference, extensionAvailable: boolean, agentAvailable: boolean, url: string): BrowserRoad {
  switch (preference) {
    case "server":
      return "server";
    case "desktop":
      return "desktop";
    case "extension":
      return extensionAvailable ? "extension" : "server";
    default:
      if (!isPrivateUrl(url)) return "server";
      if (agentAvailable) return "desktop";
      return extensionAvailable ? "extension" : "server";
  }
}

export async function agentAvailable(force = false): Promise<boolean> {
  try {
    return (await desktopAgent().status(force)).available;
  } catch {
    return false;
  }
}

/** The error of a server send that cannot reach a private target, with the way out appended. */
export function withPrivateAdvice(error: unknown, advice: string): Error {
  return new Error(`${userTextOf(error)}\n\n${advice}`, { cause: error });
}

async function browserSend(input: SendInput, table: Senders, stream?: StreamOptions): Promise<SendResult> {
  const preference = webPreference();
  const isPrivate = isPrivateUrl(input.url);
  const agent = preference === "desktop" || (preference === "auto" && isPrivate) ? await agentAvailable() : false;
  if (preference === "desktop" && !agent) throw new DesktopAgentError("unavailable", desktopAgentMissingText);
  if (agent && chooseRoad(preference, false, true, input.url) === "desktop") return table.desktop(input, stream);

  const extension = preference !== "server" && (await extensionStatus()).available;
  if (preference === "extension" && !extension) throw new ExtensionError("unavailable", extensionMissingText);
  if (chooseRoad(preference, extension, false, input.url) === "extension") return table.extension(input, stream);

  try {
    return await table.server(input, stream);
  } catch (error) {
    const refused = destinationRefusedPattern.test(userTextOf(error));
    if (preference !== "server" && !extension && (refused || isPrivate)) throw withPrivateAdvice(error, serverCannotReachText);
    throw error;
  }
}

export async function route(input: SendInput, table: Senders = senders, stream?: StreamOptions): Promise<SendResult> {
  if (isDesktopHost()) {
    // Nothing is probed inside the host: the preference alone decides.
    return table[desktopPreference() === "server" ? "server" : "local"](input, stream);
  }
  const result = await browserSend(input, table, stream);
  captureAfterSend(input, result);
  return result;
}

/** The best road on this computer for the timings comparison, or none. */
export async function bestLocalRoad(): Promise<"local" | "desktop" | "extension" | undefined> {
  if (isDesktopHost()) return "local";
  if (await agentAvailable()) return "desktop";
  if ((await extensionStatus()).available) return "extension";
  return undefined;
}
