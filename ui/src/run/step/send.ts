// The sender of a run step: the road's sender wrapped by the challenge exchange, the jar's
// redirect follower and the MCP session, in that order; attempts with their growing waits.
import { basicOnChallenge } from "../../requests/auth/basic-challenge";
import { digestExchange, type Credentials } from "../../requests/auth/digest";
import { redirectFollower } from "../../requests/cookies/follower";
import type { CookieJar } from "../../requests/cookies/jar";
import { bytesAdapter, mcpSessionSender } from "../../requests/model/mcp";
import type { SendInput, SendResult, Sender } from "../../requests/roads/types";
import { stepText } from "./strings";
import type { Wait } from "./types";

/** A failure with the run's error code. */
export class StepError extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(message);
    this.name = "StepError";
  }
}

const passedCodes = new Set(["invalid_url", "timeout", "unreachable", "cancelled"]);

export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : String(error);
}

/** The code a thrown send failure is reported with. */
export function errorCode(error: unknown, signal?: AbortSignal): string {
  if (signal?.aborted) return "cancelled";
  const code = typeof error === "object" && error !== null && "code" in error ? String((error as { code: unknown }).code) : "";
  return passedCodes.has(code) ? code : "request_failed";
}

export interface WrapOptions {
  digest?: Credentials;
  ntlm?: Credentials;
  jar?: CookieJar;
  mcp?: boolean;
  now?: () => number;
}

export function wrappedSender(send: Sender, { digest, ntlm, jar, mcp, now }: WrapOptions): Sender {
  let sender = send;
  if (digest) sender = digestExchange(sender, digest);
  else if (ntlm) sender = basicOnChallenge(sender, ntlm);
  if (jar) {
    const follow = redirectFollower(sender, jar, { now, tooManyRedirects: (n) => new StepError("unreachable", stepText.tooManyRedirects(n)) });
    sender = async (input, stream) => (await follow(input, stream)).result;
  }
  if (mcp) {
    const inner = sender;
    const session = mcpSessionSender<SendInput, SendResult>((input) => inner(input), bytesAdapter());
    sender = (input) => session(input);
  }
  return sender;
}

const retriedStatuses = new Set([502, 503, 504]);

export interface AttemptOptions {
  retries: number;
  retryDelayMs: number;
  wait: Wait;
  signal?: AbortSignal;
}

/** Sends up to 1 + retries times; a thrown failure that is not retried comes out as a StepError. */
export async function sendWithRetries(
  sender: Sender,
  input: SendInput,
  { retries, retryDelayMs, wait, signal }: AttemptOptions,
): Promise<{ result: SendResult; attempts: number }> {
  const most = 1 + Math.min(10, Math.max(0, Math.floor(retries)));
  for (let attempt = 1; ; attempt += 1) {
    let result: SendResult | undefined;
    let failure: StepError | undefined;
    try {
      result = await sender(input, signal ? { signal } : undefined);
    } catch (error) {
      failure = error instanceof StepError ? error : new StepError(errorCode(error, signal), errorMessage(error));
    }
    const retry = failure ? failure.code !== "cancelled" && failure.code !== "invalid_url" : retriedStatuses.has(result!.statusCode);
    if (!retry || attempt >= most || signal?.aborted) {
      if (failure) throw failure;
      if (result === undefined) throw new StepError("request_failed", stepText.noResponse);
      return { result, attempts: attempt };
    }
    await wait(retryDelayMs * 2 ** (attempt - 1), signal);
    if (signal?.aborted) {
      if (failure) throw new StepError("cancelled", failure.message);
      return { result: result!, attempts: attempt };
    }
  }
}
