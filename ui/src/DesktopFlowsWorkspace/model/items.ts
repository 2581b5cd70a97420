// Lookups over the node catalogue: an item by template id, name or type label, its group, the
// items offered for new nodes, and whether an item takes the "Allow writes" setting.
import { groups, items, type CatalogueGroup, type CatalogueItem, type GroupId } from "./catalogue";

const byId = new Map(items.map((item) => [item.id, item]));
const groupById = new Map(groups.map((group) => [group.id, group]));

export function itemById(templateId: string): CatalogueItem | undefined {
  return byId.get(templateId);
}

export function groupOf(item: CatalogueItem): CatalogueGroup {
  return groupById.get(item.group)!;
}

export function groupNamed(id: GroupId): CatalogueGroup {
  return groupById.get(id)!;
}

export function itemByLabel(label: string): CatalogueItem | undefined {
  const wanted = label.trim().toLowerCase();
  return wanted === "" ? undefined : items.find((item) => item.label.toLowerCase() === wanted);
}

export function itemByTypeLabel(typeLabel: string): CatalogueItem | undefined {
  const wanted = typeLabel.trim().toLowerCase();
  return wanted === "" ? undefined : items.find((item) => item.typeLabel.toLowerCase() === wanted);
}

/** The palette: each group with its items that new nodes may be made from, in catalogue order. */
export function offeredGroups(): Array<{ group: CatalogueGroup; items: CatalogueItem[] }> {
  return groups.map((group) => ({ group, items: items.filter((item) => item.group === group.id && !item.deprecated) }));
}

export function takesAllowWrites(templateId: string): boolean {
  return itemById(templateId)?.allowWrites === true;
}
