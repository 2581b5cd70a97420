// A found agent's status for tests of the roads and of the agent client: Quelvar Desktop with
// every feature, paired, on the first fixed port unless a test says otherwise.
import type { FoundDesktopAgent } from "./desktop";

export function foundAgent(overrides: Partial<FoundDesktopAgent> = {}): FoundDesktopAgent {
  return { available: true, port: 47811, paired: true, version: "1.0.1", outdated: false, grpc: true, sse: true, kind: "desktop", name: "Quelvar Desktop", ...overrides };
}
