// Finding the agent: hello on each fixed port in turn, the first known agent wins. The result is
// cached per page; a probe is the cache entry from the moment it starts, so callers that come
// while it runs share it instead of probing again.
import type { DesktopAgentStatus } from "../roads/desktop";
import type { AgentEnvironment } from "./environment";
import { agentPorts, foundReuseMs, missReuseMs, probeTimeoutMs, statusFromHello } from "./kinds";
import { agentRequest } from "./request";

interface CacheEntry {
  startedAt: number;
  /** Set when the probe settled with an agent; a running probe counts as not found. */
  found: boolean;
  result: Promise<DesktopAgentStatus>;
}

let cache: CacheEntry | undefined;

export function dropStatusCache(): void {
  cache = undefined;
}

async function probe(env: AgentEnvironment): Promise<DesktopAgentStatus> {
  for (const port of agentPorts) {
    try {
      const answer = await agentRequest(env, port, "/v1/hello", { timeoutMs: probeTimeoutMs });
      const found = answer.status === 200 ? statusFromHello(port, answer.body) : null;
      if (found) return found;
    } catch {
      // Nothing, or nothing that answers in time, on this port.
    }
  }
  return { available: false };
}

export function status(force: boolean, env: AgentEnvironment): Promise<DesktopAgentStatus> {
  const now = env.now();
  if (!force && cache && now - cache.startedAt < (cache.found ? foundReuseMs : missReuseMs)) return cache.result;
  const entry: CacheEntry = { startedAt: now, found: false, result: probe(env) };
  cache = entry;
  void entry.result.then((result) => {
    entry.found = result.available;
  });
  return entry.result;
}
