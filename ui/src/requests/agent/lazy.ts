// The page's start-up stub of the agent client: the roads get an agent whose first call loads the
// client's own bundle, which then takes its place.
import { useDesktopAgent, type DesktopAgent } from "../roads/desktop";

async function client(): Promise<DesktopAgent> {
  const { installPageClient, pageAgent } = await import("./pageAgent");
  installPageClient();
  return pageAgent;
}

const stub: DesktopAgent = {
  status: async (force) => (await client()).status(force),
  execute: async (input, stream) => (await client()).execute(input, stream),
  grpcExecute: async (request) => (await client()).grpcExecute(request),
  grpcInspect: async (request) => (await client()).grpcInspect(request),
};

export function installAgentStub(): void {
  useDesktopAgent(stub);
}
