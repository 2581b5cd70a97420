// "NTLM authentication" without the NTLM handshake: the user name and password go out as Basic
// credentials only in a second attempt, after a 401 whose challenges offer Basic.
import type { Sender } from "../roads/types";
import { challengeExchange, responseChallenges } from "./challenge";
import type { Credentials } from "./digest";
import { basicAuthorization } from "./headers";

export function basicOnChallenge(sender: Sender, credentials: Credentials): Sender {
  return challengeExchange(sender, async (answer) =>
    responseChallenges(answer.headers).some((c) => c.scheme === "basic")
      ? basicAuthorization(credentials.username, credentials.password)
      : undefined,
  );
}
