// The one cache of the page's service clients over its one transport (a test hands in one of its
// own), and the clients the first screen needs: sign-in and the frame's workspaces. The other
// services' clients live in ./clients, so their definitions load with the areas that call them.
import { createClient as createConnectClient, type Client, type Transport } from "@connectrpc/connect";
import type { DescService } from "@bufbuild/protobuf";
import { IdentityService } from "../gen/movrane/identity/v1/identity_pb.js";
import { WorkspaceService } from "../gen/movrane/workspaces/v1/workspaces_pb.js";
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

/** For tests: every client from now on goes over this transport (undefined: the page's again). */
export function setClientTransport(next: Transport | undefined): void {
  transport = next;
  clients.clear();
}
