// The stand-in's module access and workspace deletion, beside the data handlers. A test steers
// them through `state.moduleVisibility` (the list every user gets) and `state.workspaces`.
import { connect } from "./deps.mjs";
import { requireSignedIn as signedIn } from "./handlers.mjs";

const { Code, ConnectError } = connect;

export function seedWorkspaceState() {
  return { moduleVisibility: [] };
}

/** The data handlers with this file's methods added to their services. */
export function withWorkspaceHandlers(state, handlers) {
  const identity = "movrane.identity.v1.IdentityService";
  const workspaces = "movrane.workspaces.v1.WorkspaceService";
  return {
    ...handlers,
    [identity]: {
      ...handlers[identity],
      getModuleVisibility(_req, context) {
        signedIn(state, context);
        return { moduleVisibility: state.moduleVisibility ?? [] };
      },
    },
    [workspaces]: {
      ...handlers[workspaces],
      deleteWorkspace(req, context) {
        signedIn(state, context);
        const stored = state.workspaces.get(req.id);
        if (!stored || stored.organizationId !== req.organizationId) {
          throw new ConnectError("The workspace was not found.", Code.NotFound);
        }
        state.workspaces.delete(req.id);
        return {};
      },
    },
  };
}
