// The gallery of starters: 34 entries in six groups, each a kind's starter or a cloud's starter
// map, and the search over their labels, descriptions and groups.
import { cloudProviders, type CloudProvider } from "./serviceMap";
import { kindInfo } from "./kinds";
import { galleryTexts, starterMapTexts } from "./strings";

export interface GalleryEntry {
  id: string;
  group: string;
  label: string;
  description: string;
  kind: string;
  /** A cloud's starter map (service maps only). */
  provider?: CloudProvider;
}

const { groups } = galleryTexts;

function kindEntry(group: string, kind: string, label = kindInfo(kind).label): GalleryEntry {
  return { id: kind, group, label, description: kindInfo(kind).description, kind };
}

function mapEntry(provider: CloudProvider): GalleryEntry {
  const label = cloudProviders[provider].label;
  return { id: `map-${provider}`, group: groups.architecture, label, description: starterMapTexts.cloudDescription(label), kind: "service_map", provider };
}

export const galleryEntries: readonly GalleryEntry[] = [
  kindEntry(groups.architecture, "service_map"),
  ...(["aws", "azure", "gcp", "alibaba", "kubernetes"] as const).map(mapEntry),
  kindEntry(groups.architecture, "c4", "C4 context"),
  kindEntry(groups.architecture, "architecture", "Architecture (Mermaid)"),
  ...["uml_class", "uml_object", "uml_component", "uml_deployment", "uml_package", "uml_composite", "uml_profile"].map((k) => kindEntry(groups.umlStructure, k)),
  ...["uml_usecase", "uml_activity", "uml_state", "uml_sequence", "uml_communication", "uml_timing", "uml_interaction"].map((k) => kindEntry(groups.umlBehavior, k)),
  kindEntry(groups.umlBehavior, "sequence", "Sequence (Mermaid)"),
  kindEntry(groups.umlBehavior, "state", "State (Mermaid)"),
  kindEntry(groups.process, "whiteboard"),
  kindEntry(groups.process, "flowchart"),
  kindEntry(groups.process, "journey", "User journey"),
  kindEntry(groups.process, "mindmap", "Mind map"),
  kindEntry(groups.data, "er", "ER diagram"),
  kindEntry(groups.data, "dbml", "DBML schema"),
  kindEntry(groups.data, "protobuf"),
  kindEntry(groups.planning, "gantt"),
  kindEntry(groups.planning, "timeline"),
  kindEntry(groups.planning, "kanban"),
];

export const galleryGroups: readonly string[] = Object.values(groups);

const words = (text: string) => text.toLowerCase().split(/[^\p{L}\p{N}]+/u).filter((w) => w !== "");

/** The entries in which every word of the query begins a word of the label, description or group. */
export function searchGallery(query: string, entries: readonly GalleryEntry[] = galleryEntries): GalleryEntry[] {
  const wanted = words(query);
  if (wanted.length === 0) return [...entries];
  return entries.filter((entry) => {
    const have = words(`${entry.label} ${entry.description} ${entry.group}`);
    return wanted.every((w) => have.some((h) => h.startsWith(w)));
  });
}
