// The home page's rules: the filter chips, the search, the order of the cards, where a diagram
// lives and how long ago it was edited.
import { relativeTime } from "../CollectionsWorkspace/times";
import type { Diagram } from "./diagram";
import { kindInfo } from "./kinds";
import { homeTexts, timeTexts } from "./strings";

export type Chip = "all" | "maps" | "whiteboards" | "uml" | "other";

export const chips: readonly Chip[] = ["all", "maps", "whiteboards", "uml", "other"];

export function inChip(kind: string, chip: Chip): boolean {
  const map = kind === "service_map";
  const board = kind === "whiteboard";
  const uml = kind.startsWith("uml_");
  switch (chip) {
    case "all":
      return true;
    case "maps":
      return map;
    case "whiteboards":
      return board;
    case "uml":
      return uml;
    case "other":
      return !map && !board && !uml;
  }
}

export function matchesSearch(diagram: Diagram, query: string): boolean {
  const wanted = query.trim().toLowerCase();
  if (wanted === "") return true;
  return [diagram.name, diagram.description, kindInfo(diagram.kind).label].some((text) => text.toLowerCase().includes(wanted));
}

/** The cards shown: the chip's diagrams that match the search, the most recently edited first. */
export function homeCards(diagrams: readonly Diagram[], chip: Chip, query: string): Diagram[] {
  return diagrams
    .filter((d) => inChip(d.kind, chip) && matchesSearch(d, query))
    .sort((a, b) => (Date.parse(b.updatedAt) || 0) - (Date.parse(a.updatedAt) || 0));
}

export function placeOf(diagram: Diagram): string {
  return diagram.remote ? homeTexts.workspaceVersion(diagram.remote.version) : homeTexts.browser;
}

const day = 86_400_000;

/** As History shows times within a day; then "yesterday", the days within a week, the date. */
export function editedAgo(iso: string, now: number = Date.now()): string {
  const at = Date.parse(iso);
  if (Number.isNaN(at)) return "";
  const ago = Math.max(0, now - at);
  if (ago < day) return relativeTime(iso, now);
  if (ago < 2 * day) return timeTexts.yesterday;
  if (ago < 7 * day) return timeTexts.days(Math.floor(ago / day));
  return new Date(at).toLocaleDateString();
}
