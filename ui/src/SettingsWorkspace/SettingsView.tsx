// The Settings view for now: the shared placeholder, with the update pieces of About under it so
// the rail's version button reaches them; the settings pages replace it with their About card.
import { PlaceholderView } from "../shell/PlaceholderView";
import type { WorkspaceViewProps } from "../shell/workspace";
import { AboutUpdates } from "../updates/AboutUpdates";

export default function SettingsView(props: WorkspaceViewProps) {
  return (
    <>
      <PlaceholderView {...props} />
      <AboutUpdates />
    </>
  );
}
