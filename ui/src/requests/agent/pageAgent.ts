// The agent client put in place for a browser page: the roads' desktop road and the pairing
// dialog. Never in the desktop host, which uses its own commands.
import { useDesktopAgent } from "../roads/desktop";
import { pageAgent } from "./client";

export { pageAgent };
import { installPairingDisplay } from "./PairingDialog";

export function installPageClient(): void {
  useDesktopAgent(pageAgent);
  installPairingDisplay();
}
