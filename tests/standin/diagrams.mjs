// The stand-in's diagrams: every save kept as a version with its author, a stale update refused
// with "aborted", and how long versions are said to be kept (`state.diagramHistoryDays`). A test
// writes as Bea through `as()`; faults come from the one fault control.
import { randomUUID } from "node:crypto";
import { connect, protobuf } from "./deps.mjs";
import { messageSchema } from "./proto.mjs";
import { callerOf } from "./collections.mjs";

const { Code, ConnectError } = connect;
const service = "movrane.diagrams.v1.DiagramsService";
const diagramSchema = () => messageSchema("movrane.diagrams.v1.Diagram");

export function seedDiagramState() {
  /** `diagrams`: id -> {current, versions (oldest first)}. */
  return { diagrams: new Map(), diagramHistoryDays: 30 };
}

/** The nodes of a service map's JSON; anything else has none. */
export function nodeCountOf(kind, graphJson) {
  if (kind !== "service_map") return 0;
  try {
    const value = JSON.parse(graphJson || "{}");
    return Array.isArray(value?.nodes) ? value.nodes.length : 0;
  } catch {
    return 0;
  }
}

const notFound = (what) => new ConnectError(`${what} not found`, Code.NotFound);

export function withDiagramHandlers(state, handlers) {
  function stored(req) {
    const entry = state.diagrams.get(req.id);
    if (!entry || entry.current.organizationId !== req.organizationId || entry.current.workspaceId !== req.workspaceId) throw notFound("diagram");
    return entry;
  }

  function write(input, caller, previous) {
    const at = new Date().toISOString();
    return protobuf.create(diagramSchema(), {
      id: previous?.id ?? randomUUID(),
      organizationId: input.organizationId,
      workspaceId: input.workspaceId,
      name: input.name,
      description: input.description,
      kind: input.kind,
      source: input.source,
      graphJson: input.graphJson,
      nodeCount: nodeCountOf(input.kind, input.graphJson),
      version: (previous?.version ?? 0n) + 1n,
      createdBy: previous?.createdBy ?? caller.id,
      updatedBy: caller.id,
      createdAt: previous?.createdAt ?? at,
      updatedAt: at,
    });
  }

  const summary = (d) => ({ id: d.id, name: d.name, description: d.description, kind: d.kind, nodeCount: d.nodeCount, version: d.version, updatedBy: d.updatedBy, updatedAt: d.updatedAt });

  return {
    ...handlers,
    [service]: {
      ...handlers[service],
      listDiagrams(req, context) {
        callerOf(state, context);
        const inWorkspace = [...state.diagrams.values()].map((e) => e.current).filter((d) => d.organizationId === req.organizationId && d.workspaceId === req.workspaceId);
        return { diagrams: inWorkspace.map(summary) };
      },
      getDiagram(req, context) {
        callerOf(state, context);
        return { diagram: stored(req).current };
      },
      createDiagram(req, context) {
        const caller = callerOf(state, context);
        if (!req.diagram) throw new ConnectError("diagram is required", Code.InvalidArgument);
        const created = write(req.diagram, caller);
        state.diagrams.set(created.id, { current: created, versions: [created] });
        return { diagram: created };
      },
      updateDiagram(req, context) {
        const caller = callerOf(state, context);
        if (!req.diagram) throw new ConnectError("diagram is required", Code.InvalidArgument);
        const entry = stored(req.diagram);
        if (req.diagram.version !== entry.current.version) {
          throw new ConnectError(`diagram is at version ${entry.current.version}, not ${req.diagram.version}`, Code.Aborted);
        }
        const updated = write(req.diagram, caller, entry.current);
        entry.current = updated;
        entry.versions.push(updated);
        return { diagram: updated };
      },
      deleteDiagram(req, context) {
        callerOf(state, context);
        stored(req);
        state.diagrams.delete(req.id);
        return {};
      },
      listDiagramVersions(req, context) {
        callerOf(state, context);
        const versions = [...stored(req).versions].reverse().map((d) => ({ version: d.version, name: d.name, nodeCount: d.nodeCount, createdBy: d.updatedBy, createdAt: d.updatedAt }));
        return { versions, historyDays: state.diagramHistoryDays };
      },
      getDiagramVersion(req, context) {
        callerOf(state, context);
        const version = stored(req).versions.find((d) => d.version === req.version);
        if (!version) throw notFound("version");
        return { diagram: version };
      },
    },
  };
}
