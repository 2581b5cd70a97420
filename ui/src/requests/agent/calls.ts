// Calls that need a paired agent: Ready (find it, pair when needed) and the plain call with its
// one new pairing when the agent no longer knows the page's token.
import { DesktopAgentError, type FoundDesktopAgent } from "../roads/desktop";
import { storedToken, type AgentEnvironment } from "./environment";
import { pair } from "./pairing";
import { agentErrorCode, agentErrorMessage, agentRequest, type AgentAnswer } from "./request";
import { dropStatusCache, status } from "./status";
import { answeredText, didNotAnswerText, noAgentText, noGrpcText } from "./strings";

export type CallKind = "http" | "grpc";

export async function ready(env: AgentEnvironment, kind: CallKind): Promise<FoundDesktopAgent> {
  const agent = await status(false, env);
  if (!agent.available) throw new DesktopAgentError("unavailable", noAgentText);
  if (kind === "grpc" && !agent.grpc) throw new DesktopAgentError("unavailable", noGrpcText(agent.name));
  if (!agent.paired || storedToken(env) === "") await pair(env, agent);
  return agent;
}

function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

/** A connection that failed: the agent may be gone, so the next call looks for it again. */
export function notAnswering(failure: unknown): DesktopAgentError {
  dropStatusCache();
  return new DesktopAgentError("unavailable", didNotAnswerText(failureText(failure)));
}

/** The error of an answer other than 200. */
export function answerError(answer: AgentAnswer): DesktopAgentError {
  const code = answer.status === 401 ? "not_paired" : agentErrorCode(answer.body) === "request_failed" ? "request_failed" : "internal";
  return new DesktopAgentError(code, agentErrorMessage(answer.body) ?? answeredText(answer.status));
}

export async function plainCall(env: AgentEnvironment, path: string, json: string, kind: CallKind): Promise<Record<string, unknown>> {
  const agent = await ready(env, kind);
  const post = () =>
    agentRequest(env, agent.port, path, { method: "POST", body: json }).catch((failure: unknown) => {
      throw notAnswering(failure);
    });
  let answer = await post();
  if (answer.status === 401) {
    await pair(env, agent);
    answer = await post();
  }
  if (answer.status !== 200) throw answerError(answer);
  return answer.body;
}
