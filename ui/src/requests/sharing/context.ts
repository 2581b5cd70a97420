// The client of the command-line agent's context routes: finding it (an older agent or the
// desktop program answers them with 404), pairing with its terminal, and handing it captures in
// batches. One client per operation; it remembers the port it found and its token.
import { agentPorts } from "../agent/kinds";
import { pause, pendingPause } from "../agent/pairing";
import { agentErrorMessage, loopbackRequest, type AgentAnswer } from "../agent/request";
import { CodedError } from "../roads/errors";
import type { Capture } from "./capture";
import { answeredText, deniedText, expiredText, noAgentText, notPairedText, oldAgentText } from "./strings";

export class ContextError extends CodedError {
  constructor(code: "no_agent" | "old_agent" | "failed" | "expired" | "denied" | "not_paired", message: string) {
    super("ContextError", code, message);
  }
}

const requestLimitMs = 5_000;
const helloLimitMs = 1_500;
const pollLimitMs = 30_000;
export const batchSize = 200;

export interface ContextHello {
  paired: boolean;
  version: string;
}

export interface ContextClient {
  /** The agent's hello, or null when none answers; an older agent gives "old_agent". */
  hello(): Promise<ContextHello | null>;
  /** Pairs in the agent's terminal; resolves with the token (also kept by the client). */
  pair(showCode: (code: string) => void): Promise<string>;
  send(captures: Capture[]): Promise<{ accepted: number; ids: unknown[] }>;
}

export interface ContextEnvironment {
  fetch: typeof fetch;
  now: () => number;
}

const pageContext: ContextEnvironment = { fetch: (input, init) => globalThis.fetch(input, init), now: () => Date.now() };
const ok = (answer: AgentAnswer) => answer.status >= 200 && answer.status < 300;
const failed = (answer: AgentAnswer) => new ContextError("failed", agentErrorMessage(answer.body) ?? answeredText(answer.status));

export function createContextClient(token: string, env: ContextEnvironment = pageContext): ContextClient {
  let port: number | undefined;
  const bearer = (): Record<string, string> => (token === "" ? {} : { Authorization: `Bearer ${token}` });
  const call = (at: number, path: string, more: Parameters<typeof loopbackRequest>[3] = {}) =>
    loopbackRequest(env.fetch, at, path, { timeoutMs: requestLimitMs, ...more });

  async function hello(): Promise<ContextHello | null> {
    let older = false;
    const order = port === undefined ? [...agentPorts] : [port, ...agentPorts.filter((p) => p !== port)];
    for (const candidate of order) {
      let answer: AgentAnswer;
      try {
        answer = await call(candidate, "/v1/context/hello", { timeoutMs: helloLimitMs, headers: bearer() });
      } catch {
        continue;
      }
      if (answer.status === 404) older = true;
      if (!ok(answer)) continue;
      port = candidate;
      return { paired: answer.body.paired === true, version: typeof answer.body.version === "string" ? answer.body.version : "" };
    }
    if (older) throw new ContextError("old_agent", oldAgentText);
    return null;
  }

  async function pair(showCode: (code: string) => void): Promise<string> {
    if (!(await hello()) || port === undefined) throw new ContextError("no_agent", noAgentText);
    const at = port;
    const started = await call(at, "/v1/context/pair", { method: "POST", headers: { "Content-Type": "application/json" }, body: "{}" });
    const { pairingId, code } = started.body;
    if (!ok(started) || typeof pairingId !== "string" || pairingId === "") throw failed(started);
    showCode(typeof code === "string" ? code : "");
    // No overall limit: the user answers in the agent's terminal, which has its own.
    const never = new AbortController().signal;
    for (;;) {
      const askedAt = env.now();
      const answer = await call(at, `/v1/context/pair/${encodeURIComponent(pairingId)}?wait=1`, { timeoutMs: pollLimitMs });
      const { status, token: issued } = answer.body;
      if (status === "approved" && typeof issued === "string" && issued !== "") {
        token = issued;
        return issued;
      }
      if (status === "denied") throw new ContextError("denied", deniedText);
      if (status !== "pending") throw new ContextError("expired", expiredText);
      await pause(pendingPause(askedAt, env.now()), never);
    }
  }

  async function send(captures: Capture[]): Promise<{ accepted: number; ids: unknown[] }> {
    const total = { accepted: 0, ids: [] as unknown[] };
    if (captures.length === 0) return total;
    if (port === undefined) await hello();
    if (port === undefined) throw new ContextError("no_agent", noAgentText);
    for (let start = 0; start < captures.length; start += batchSize) {
      const answer = await call(port, "/v1/context/requests", {
        method: "POST",
        headers: { ...bearer(), "Content-Type": "application/json" },
        body: JSON.stringify({ requests: captures.slice(start, start + batchSize) }),
      });
      if (answer.status === 401) throw new ContextError("not_paired", notPairedText);
      if (!ok(answer)) throw failed(answer);
      total.accepted += typeof answer.body.accepted === "number" ? answer.body.accepted : 0;
      if (Array.isArray(answer.body.ids)) total.ids.push(...answer.body.ids);
    }
    return total;
  }

  return { hello, pair, send };
}
