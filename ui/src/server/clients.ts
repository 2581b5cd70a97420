// The page's clients of the product's services, one per service. The start-up ones come from
// ./coreClients; the product's main service is defined here, so its large definitions are never
// part of the start bundle. An area's own service gets its client with serviceClient.
import { QuelvarService } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { serviceClient } from "./coreClients";

export { identityClient, workspaceClient, serviceClient, setClientTransport } from "./coreClients";
export const quelvarClient = () => serviceClient(QuelvarService);
