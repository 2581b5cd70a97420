// Pairing with the agent: the agent shows a code, the page shows the same code, and the page asks
// for the answer until the user decides, cancels, or the limit passes. One pairing at a time:
// whoever asks while one runs shares its outcome.
import { DesktopAgentError, type FoundDesktopAgent } from "../roads/desktop";
import { storeToken, type AgentEnvironment } from "./environment";
import { pairingLimitMs, pollPaceMs, pollTimeoutMs } from "./kinds";
import { agentErrorMessage, agentRequest } from "./request";
import { dropStatusCache } from "./status";
import { cancelledText, deniedText, expiredText, pairingNotStartedText } from "./strings";

let running: Promise<void> | undefined;

export function dropPairing(): void {
  running = undefined;
}

/**
 * How long to wait before asking again after a "pending" answer: an agent that answered at once
 * (ignoring the long poll) is asked at most once a second.
 */
export function pendingPause(askedAt: number, answeredAt: number): number {
  return Math.max(0, pollPaceMs - (answeredAt - askedAt));
}

/** Resolves after `ms`, or at once when `signal` aborts. */
export function pause(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    if (ms <= 0 || signal.aborted) {
      resolve();
      return;
    }
    const done = () => {
      clearTimeout(timer);
      signal.removeEventListener("abort", done);
      resolve();
    };
    const timer = setTimeout(done, ms);
    signal.addEventListener("abort", done);
  });
}

/** Rejects with the signal's reason once it aborts. */
function aborted(signal: AbortSignal): Promise<never> {
  return new Promise((_, reject) => {
    if (signal.aborted) reject(signal.reason);
    else signal.addEventListener("abort", () => reject(signal.reason), { once: true });
  });
}

async function runPairing(env: AgentEnvironment, agent: FoundDesktopAgent): Promise<void> {
  storeToken(env, "");
  const started = await agentRequest(env, agent.port, "/v1/pair", { method: "POST", body: "{}" });
  const { pairingId, code } = started.body;
  if (started.status !== 200 || typeof pairingId !== "string" || typeof code !== "string") {
    throw new DesktopAgentError("internal", agentErrorMessage(started.body) ?? pairingNotStartedText);
  }
  const display = env.showPairing(code, agent.kind);
  const shownAt = env.now();
  const stop = new AbortController();
  const limit = setTimeout(() => stop.abort(new DesktopAgentError("expired", expiredText)), pairingLimitMs);
  void display.cancelled.then(() => stop.abort(new DesktopAgentError("cancelled", cancelledText)));
  const ended = aborted(stop.signal);
  ended.catch(() => {});
  try {
    const path = `/v1/pair/${encodeURIComponent(pairingId)}?wait=1`;
    while (!stop.signal.aborted && env.now() - shownAt < pairingLimitMs) {
      const askedAt = env.now();
      const answer = await Promise.race([
        agentRequest(env, agent.port, path, { timeoutMs: pollTimeoutMs, signal: stop.signal }),
        ended,
      ]);
      const state = answer.body.status;
      if (state === "approved" && typeof answer.body.token === "string" && answer.body.token !== "") {
        storeToken(env, answer.body.token);
        dropStatusCache();
        return;
      }
      if (state === "denied") throw new DesktopAgentError("denied", deniedText);
      if (state === "expired") throw new DesktopAgentError("expired", expiredText);
      await pause(pendingPause(askedAt, env.now()), stop.signal);
    }
    throw stop.signal.aborted ? stop.signal.reason : new DesktopAgentError("expired", expiredText);
  } finally {
    clearTimeout(limit);
    display.close();
  }
}

/** Pairs with `agent`, or joins the pairing that is already running. */
export function pair(env: AgentEnvironment, agent: FoundDesktopAgent): Promise<void> {
  if (running) return running;
  const current = runPairing(env, agent).finally(() => {
    if (running === current) running = undefined;
  });
  running = current;
  return current;
}
