// The identity and session services on the page's one transport, for the sign-in screens, the
// gate's renewal and the two-factor card.
import { createClient } from "../transport";
import { IdentityService, SessionService } from "../../gen/movrane/identity/v1/identity_pb.js";

export { IdentityService, SessionService };

let identity: ReturnType<typeof createClient<typeof IdentityService>> | undefined;

export function identityClient() {
  identity ??= createClient(IdentityService);
  return identity;
}
