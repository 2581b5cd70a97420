// Who else has the open request: the page's presence session, the heartbeat loop for the open object,
// the "left" on page hide, and the avatars, caption and hints of the others.
import { useEffect, useState } from "react";
import type { PresenceEntry } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { quelvarClient } from "../server/clients";
import { localWorkspacePrefix } from "../shell/workspaces";
import { clientName } from "./operations";
import { presenceTexts } from "./strings";

export const defaultHeartbeatSeconds = 20;
export const maxAvatars = 4;

/** One id for the page's life: a random UUID, else "s-{ms}-{random base-36}". */
export function newSessionId(
  randomUUID: (() => string) | null = globalThis.crypto?.randomUUID?.bind(globalThis.crypto) ?? null,
  now: () => number = Date.now,
  random: () => number = Math.random,
): string {
  return randomUUID ? randomUUID() : `s-${now()}-${random().toString(36).slice(2)}`;
}

let pageSession: string | null = null;
export function presenceSessionId(): string {
  pageSession ??= newSessionId();
  return pageSession;
}

/** One entry per other user ("editing" wins over "viewing"), the user's own entries dropped. */
export function othersOf(entries: readonly PresenceEntry[], userId: string): PresenceEntry[] {
  const byUser = new Map<string, PresenceEntry>();
  for (const entry of entries) {
    if (entry.userId === userId || entry.state === "left") continue;
    const seen = byUser.get(entry.userId);
    if (!seen || (seen.state !== "editing" && entry.state === "editing")) byUser.set(entry.userId, entry);
  }
  return [...byUser.values()];
}

/** First letters of the first two words, upper case; "?" when there are none. */
export function initials(name: string): string {
  const letters = name
    .trim()
    .split(/\s+/)
    .filter((word) => word !== "")
    .slice(0, 2)
    .map((word) => [...word][0])
    .join("")
    .toUpperCase();
  return letters === "" ? "?" : letters;
}

/** The avatar's hue from the user id: from 0, (hue × 31 + character code) mod 360 per character. */
export function hueOf(userId: string): number {
  let hue = 0;
  for (let i = 0; i < userId.length; i++) hue = (hue * 31 + userId.charCodeAt(i)) % 360;
  return hue;
}

const nameOf = (entry: PresenceEntry) => entry.userName.trim() || presenceTexts.someone;

export function presenceCaption(others: readonly PresenceEntry[]): string {
  if (others.length === 0) return "";
  const editing = others.filter((e) => e.state === "editing");
  if (editing.length > 0) return presenceTexts.editing(editing.map(nameOf));
  return presenceTexts.open(others.map(nameOf));
}

export function presenceHint(entry: PresenceEntry): string {
  return presenceTexts.hint(nameOf(entry), entry.state === "editing" ? "editing" : "viewing", entry.client);
}

/** The avatars shown and the count of the rest. */
export function avatarsOf(others: readonly PresenceEntry[]): { shown: PresenceEntry[]; more: number } {
  return { shown: others.slice(0, maxAvatars), more: Math.max(0, others.length - maxAvatars) };
}

interface Where {
  organizationId: string;
  workspaceId: string;
}

function send(where: Where, objectId: string, state: string) {
  return quelvarClient().updatePresence({
    organizationId: where.organizationId,
    workspaceId: where.workspaceId,
    sessionId: presenceSessionId(),
    objectKind: objectId === "" ? "" : "request",
    objectId,
    state,
    client: clientName(),
  });
}

/**
 * The heartbeat of the open request (none for a draft the server does not know): sent at once and
 * again every `heartbeat_seconds`; failures are silent. Gives the others on it.
 */
export function usePresence(where: Where, userId: string, requestId: string | null, dirty: boolean): PresenceEntry[] {
  const { organizationId, workspaceId } = where;
  const [others, setOthers] = useState<PresenceEntry[]>([]);
  const serverWorkspace = organizationId !== "" && workspaceId !== "" && !workspaceId.startsWith(localWorkspacePrefix);
  const objectId = requestId !== null && !requestId.startsWith("draft:") ? requestId : "";
  const state = objectId === "" ? "left" : dirty ? "editing" : "viewing";

  useEffect(() => {
    setOthers([]);
    if (!serverWorkspace) return;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const beat = async () => {
      let seconds = defaultHeartbeatSeconds;
      try {
        const answer = await send({ organizationId, workspaceId }, objectId, state);
        if (answer.heartbeatSeconds > 0) seconds = answer.heartbeatSeconds;
        if (!stopped) setOthers(objectId === "" ? [] : othersOf(answer.others, answer.userId || userId));
      } catch {
        // Presence is a courtesy: a failed beat changes nothing.
      }
      if (!stopped && objectId !== "") timer = setTimeout(() => void beat(), seconds * 1000);
    };
    void beat();
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [serverWorkspace, organizationId, workspaceId, userId, objectId, state]);

  // Leaving the page for good: one "left" with no object.
  useEffect(() => {
    if (!serverWorkspace) return;
    const onHide = () => void send({ organizationId, workspaceId }, "", "left").catch(() => undefined);
    window.addEventListener("pagehide", onHide);
    return () => window.removeEventListener("pagehide", onHide);
  }, [serverWorkspace, organizationId, workspaceId]);

  return others;
}
