// The page's clients of the product's services, one per service, over the page's one transport;
// a test hands in a transport of its own.
import { createClient as createConnectClient, type Client, type Transport } from "@connectrpc/connect";
import type { DescService } from "@bufbuild/protobuf";
import { IdentityService } from "../gen/movrane/identity/v1/identity_pb.js";
import { WorkspaceService } from "../gen/movrane/workspaces/v1/workspaces_pb.js";
import { QuelvarService } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { createClient } from "./transport";

let transport: Transport | undefined;
const clients = new Map<DescService, unknown>();

/** A client of any service over the page's transport, or the one a test handed in. */
export function serviceClient<S extends DescService>(service: S): Client<S> {
  if (!clients.has(service)) clients.set(service, transport ? createConnectClient(service, transport) : createClient(service));
  return clients.get(service) as Client<S>;
}

export const identityClient = () => serviceClient(IdentityService);
export const workspaceClient = () => serviceClient(WorkspaceService);
export const quelvarClient = () => serviceClient(QuelvarService);

/** For tests: every client from now on goes over this transport (undefined: the page's again). */
export function setClientTransport(next: Transport | undefined): void {
  transport = next;
  clients.clear();
}
