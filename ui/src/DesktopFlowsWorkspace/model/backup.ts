// The flows backup file: written from the workspace's flows, and read back on upload in any of
// the shapes the app has written, with fresh ids, unique names and a warning per dropped item.
import { uniqueName } from "../../CollectionsWorkspace/names";
import { isObject, newUuid, publishedLabelFor, readFlow, type Connection, type Flow } from "./records";
import { backupTexts } from "../strings";

export const backupKind = "quelvar.flow-backup";
export const backupVersion = 1;
const productPrefix = "quelvar.";
const templateFormat = "quelvar-flow-template";

export function writeBackup(flows: readonly Flow[], activeFlowId: string | null, now: Date = new Date()): string {
  return JSON.stringify({ activeFlowId, exportedAt: now.toISOString(), flows, kind: backupKind, version: backupVersion }, null, 2);
}

export type BackupRead = { ok: true; flows: Flow[]; warnings: string[] } | { ok: false; error: string };

const refuse = (error: string): BackupRead => ({ ok: false, error });

/** The flow records a file holds, or the reason it is not a flows backup. */
function candidates(value: unknown): unknown[] | string {
  if (Array.isArray(value)) return value;
  if (!isObject(value)) return backupTexts.noFlow;
  if (value.format === templateFormat) return backupTexts.template;
  const kind = typeof value.kind === "string" ? value.kind : "";
  if (kind.startsWith(productPrefix) && kind !== backupKind) return backupTexts.otherKind(kind.slice(productPrefix.length).replaceAll("-", " "));
  if (kind === backupKind || Array.isArray(value.flows)) {
    const version = Number(value.version ?? backupVersion);
    if (Number.isFinite(version) && version > backupVersion) return backupTexts.newer(version);
  }
  if (Array.isArray(value.flows)) return value.flows;
  if (isObject(value.flow)) return [value.flow];
  return [value];
}

const usable = (value: unknown): boolean => isObject(value) && Array.isArray(value.nodes);

/** A read flow under new ids; connections whose ends are not its steps are dropped. */
function renewed(flow: Flow, name: string, warnings: string[]): Flow {
  const nodeIds = new Map(flow.nodes.map((node) => [node.id, `node:${node.templateId}:${newUuid()}`]));
  const connections: Connection[] = [];
  for (const connection of flow.connections) {
    const from = nodeIds.get(connection.from);
    const to = nodeIds.get(connection.to);
    if (!from || !to) {
      warnings.push(backupTexts.droppedConnection(name));
      continue;
    }
    connections.push({ ...connection, id: `edge:import:${newUuid()}`, from, to });
  }
  return {
    ...flow,
    id: `flow:import:${newUuid()}`,
    name,
    nodes: flow.nodes.map((node) => ({ ...node, id: nodeIds.get(node.id)! })),
    connections,
    groups: flow.groups.map((group) => ({
      ...group,
      id: `group:${newUuid()}`,
      pinnedNodeIds: group.pinnedNodeIds.flatMap((id) => (nodeIds.has(id) ? [nodeIds.get(id)!] : [])),
    })),
    status: "draft",
    publishedLabel: publishedLabelFor("draft"),
    tags: flow.tags.length > 0 ? flow.tags : [backupTexts.importedTag],
  };
}

export function parseBackup(text: string, existingNames: readonly string[]): BackupRead {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return refuse(backupTexts.noFlow);
  }
  const found = candidates(value);
  if (typeof found === "string") return refuse(found);
  const records = found.filter(usable);
  if (records.length === 0) return refuse(backupTexts.noFlow);
  const taken = [...existingNames];
  const warnings: string[] = [];
  const flows = records.map((record) => {
    const flow = readFlow(record, backupTexts.importedName)!;
    const name = uniqueName(flow.name.trim() || backupTexts.importedName, taken);
    taken.push(name);
    return renewed(flow, name, warnings);
  });
  return { ok: true, flows, warnings };
}
