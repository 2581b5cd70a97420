// The response panel's mount points: sections of other parts of the workspace (the cookie jar's
// toolbar, actions on an answer, the saved history in the Timeline, the examples below).
import type { ComponentType } from "react";
import type { RequestDraft } from "../../requests/model";
import type { Context } from "../operations";
import type { TabResponse } from "../send/types";

export type ResponseSlot = "toolbar" | "actions" | "timeline" | "below";

export interface ResponseSectionProps {
  context: Context;
  draft: RequestDraft;
  canWrite: boolean;
  tab: TabResponse;
}

const slots = new Map<ResponseSlot, Map<string, ComponentType<ResponseSectionProps>>>();

/** Sections show in registration order; the same id again replaces the section. */
export function registerResponseSection(slot: ResponseSlot, id: string, component: ComponentType<ResponseSectionProps>): void {
  let list = slots.get(slot);
  if (!list) {
    list = new Map();
    slots.set(slot, list);
  }
  list.set(id, component);
}

export function responseSections(slot: ResponseSlot): Array<[string, ComponentType<ResponseSectionProps>]> {
  return [...(slots.get(slot) ?? new Map<string, ComponentType<ResponseSectionProps>>()).entries()];
}
