// The application frame: title bar with the workspace picker, banners, the module rail and the
// workspace area, plus the start-up loading, the address keeping and the update and what's-new
// dialogs that run while it is shown.
import { Banners } from "./Banners";
import { useStartupLoading } from "./loading";
import { Picker } from "./Picker";
import { Rail } from "./Rail";
import { ModuleRoutes, useModulePathSync } from "./routeSync";
import { useShellSession } from "./session";
import { useRail } from "./useRail";
import { WorkspaceArea } from "./WorkspaceArea";
import { UpdatesSlot } from "../updates/slot";

export function Frame() {
  const session = useShellSession();
  const organizationId = session?.organizationId ?? "";
  const rail = useRail();
  useStartupLoading(organizationId);
  useModulePathSync(rail);

  return (
    <div className="frame">
      <ModuleRoutes organizationId={organizationId} />
      <header className="title-bar">
        <span className="brand">Quelvar</span>
        <Picker />
      </header>
      <Banners />
      <div className="frame-body">
        <Rail modules={rail} />
        <main className="workspace-area">
          <WorkspaceArea />
        </main>
      </div>
      <UpdatesSlot />
    </div>
  );
}
