// Each module's view, loaded on first use as its own bundle. Workspaces that are not built yet
// are mount points that show the placeholder view until their own bundle takes the slot.
import { lazy, type ComponentType, type LazyExoticComponent } from "react";
import type { ModuleDef, ModuleId } from "./modules";
import { PlaceholderView } from "./PlaceholderView";

export interface WorkspaceViewProps {
  module: ModuleDef;
  workspaceId: string;
}

type View = LazyExoticComponent<ComponentType<WorkspaceViewProps>>;

const placeholder: View = lazy(async () => ({ default: PlaceholderView }));

export const workspaceViews: Readonly<Record<ModuleId, View>> = {
  home: lazy(() => import("./home/HomeWorkspace")),
  // Mount points of the workspaces that other parts of the interface build.
  collections: placeholder,
  tests: placeholder,
  flows: placeholder,
  git: placeholder,
  diagrams: placeholder,
  printers: lazy(() => import("../PrintersWorkspace/PrintersWorkspace")),
  budget: placeholder,
  settings: placeholder,
  // Modules without a view of their own.
  documents: placeholder,
  calendar: placeholder,
  databases: placeholder,
  servers: placeholder,
  team: placeholder,
  mail: placeholder,
  admin: placeholder,
};
