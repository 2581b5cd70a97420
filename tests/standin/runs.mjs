// The stand-in's Runs history: SaveCollectionRun keeps the record (with an id and a time) and
// ListCollectionRuns gives the organisation's runs, newest first. A test reads `state.collectionRuns`.
import { randomUUID } from "node:crypto";
import { connect } from "./deps.mjs";
import { requireSignedIn as signedIn } from "./handlers.mjs";

const { Code, ConnectError } = connect;

export function seedRunState() {
  return { collectionRuns: [] };
}

export function withRunHandlers(state, handlers) {
  const name = "movrane.quelvar.v1.QuelvarService";
  return {
    ...handlers,
    [name]: {
      ...handlers[name],
      saveCollectionRun(req, context) {
        signedIn(state, context);
        const run = req.run;
        if (!run || run.organizationId === "" || run.collectionId === "") {
          throw new ConnectError("A run needs its organisation and collection.", Code.InvalidArgument);
        }
        const saved = { ...run, id: randomUUID(), createdAt: new Date().toISOString() };
        state.collectionRuns.push(saved);
        return { run: saved };
      },
      listCollectionRuns(req, context) {
        signedIn(state, context);
        const runs = state.collectionRuns
          .filter((r) => r.organizationId === req.organizationId && (req.workspaceId === "" || r.workspaceId === req.workspaceId) && (req.suiteId === "" || r.suiteId === req.suiteId))
          .reverse();
        return { runs: req.limit > 0 ? runs.slice(0, req.limit) : runs };
      },
    },
  };
}
