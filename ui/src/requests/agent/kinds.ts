// The agent client's constants, the kinds of agent a hello answer names, and the status a probe
// builds from that answer.
import type { DesktopAgentKind, FoundDesktopAgent } from "../roads/desktop";


export const agentPorts = [47811, 47812, 47813, 47814, 47815] as const;
export const lowestProtocol = 1;
export const probeTimeoutMs = 600;
export const foundReuseMs = 30_000;
export const missReuseMs = 5_000;
export const pairingLimitMs = 130_000;
export const pollTimeoutMs = 30_000;
/** A "pending" answer quicker than this waits out the rest of it before the next poll. */
export const pollPaceMs = 1_000;
export const agentTokenKey = "quelvar.web.desktopAgentToken";
export const cliAgentCommand = "npx @quelvar/cli agent";

const kinds: Record<string, { kind: DesktopAgentKind; name: string }> = {
  "quelvar-desktop": { kind: "desktop", name: "Quelvar Desktop" },
  "quelvar-cli": { kind: "cli", name: "the Quelvar agent" },
};

/** The status a hello answer on `port` gives, or null when it names no agent we know. */
export function statusFromHello(port: number, hello: Record<string, unknown>): FoundDesktopAgent | null {
  const known = typeof hello.agent === "string" && Object.hasOwn(kinds, hello.agent) ? kinds[hello.agent] : undefined;
  if (!known) return null;
  const features = Array.isArray(hello.features) ? hello.features : [];
  const protocol = typeof hello.protocol === "number" ? hello.protocol : 0;
  return {
    available: true,
    port,
    paired: hello.paired === true,
    version: typeof hello.version === "string" ? hello.version : "",
    outdated: protocol < lowestProtocol,
    grpc: features.includes("grpc"),
    sse: features.includes("sse"),
    kind: known.kind,
    name: known.name,
  };
}
