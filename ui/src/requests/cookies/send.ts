// The editor's cookie-aware send: a Digest or NTLM answer wraps the road first; with the
// workspace's jar on, redirects are then followed hop by hop through it, else the road sends as
// it is asked (following redirects itself unless told not to).
import { basicOnChallenge, digestExchange, type Credentials } from "../auth";
import { route, senders } from "../roads/route";
import type { SendInput, Sender, StreamOptions } from "../roads/types";
import { redirectFollower, type Followed } from "./follower";
import { cookieJarEnabled, workspaceJar } from "./workspace";

export interface CookieAwareOptions {
  digest?: Credentials;
  ntlm?: Credentials;
  stream?: StreamOptions;
}

const routed: Sender = (input, stream) => route(input, senders, stream);

export async function cookieAwareSend(
  workspaceKey: string,
  input: SendInput,
  sender: Sender = routed,
  { digest, ntlm, stream }: CookieAwareOptions = {},
): Promise<Followed> {
  let road = sender;
  if (digest) road = digestExchange(road, digest);
  else if (ntlm) road = basicOnChallenge(road, ntlm);
  if (!cookieJarEnabled(workspaceKey)) return { result: await road(input, stream), sentHeaders: input.headers };
  return redirectFollower(road, workspaceJar(workspaceKey))(input, stream);
}
