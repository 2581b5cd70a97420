// The collections tree's "Create flow": a flow of the item's HTTP and GraphQL requests is saved on
// the server, then the Flows module opens it. Loaded with the Collections view, not with Flows.
import { registerAction } from "../CollectionsWorkspace/actions";
import { isUuid } from "../CollectionsWorkspace/routes";
import { quelvarClient } from "../server/clients";
import { hasPermission } from "../server/auth/store";
import { userTextOf } from "../server/errors";
import { writeStored } from "../server/storage";
import { useShellStore } from "../shell/store";
import { flowFromCollection, flowRequests } from "./model/fromCollection";
import { storageKeys, workspaceKey } from "./model/storage";
import { treeActionTexts } from "./strings";

export const flowsModule = "flows";
export const flowsPermission = "module:flows:view";

registerAction({
  id: "create-flow",
  label: treeActionTexts.label,
  writes: false,
  appliesTo: (_item, host) => hasPermission(flowsPermission) && host.mayOpen(flowsModule),
  async perform(item, host) {
    const requests = flowRequests(host.requestsIn(item));
    if (requests.length === 0) {
      host.report(treeActionTexts.noRequests, "info");
      return;
    }
    const { organizationId, workspaceId } = host.place();
    if (organizationId === "" || !isUuid(workspaceId)) {
      host.report(treeActionTexts.needsServer, "error");
      return;
    }
    const flow = flowFromCollection(host.nameOf(item), requests, organizationId, workspaceId);
    try {
      const { flow: saved } = await quelvarClient().saveFlow({ organizationId, workspaceId, flow });
      if (!saved) throw new Error(treeActionTexts.notReturned);
      const created = treeActionTexts.created(saved.name || flow.name, requests.length);
      host.report(created, "success");
      writeStored(storageKeys.openInBuilder, `${workspaceKey(organizationId, workspaceId)}|${saved.id}`, "sessionStorage");
      // The tree's status line leaves the screen with the tree, so the frame says it too.
      const shell = useShellStore.getState();
      shell.setGlobalMessage({ title: created, tone: "success" });
      shell.setActiveModule(flowsModule);
    } catch (error) {
      host.report(userTextOf(error, treeActionTexts.failed), "error");
    }
  },
});
