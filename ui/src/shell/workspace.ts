// One module of the product as the shell sees it: label, path, icon, lazy view, defaults and its
// own address grammar. Each workspace directory holds its definition; the module table lists them.
import { lazy, type ComponentType, type LazyExoticComponent, type ReactNode } from "react";
import { PlaceholderView } from "./PlaceholderView";

export interface WorkspaceViewProps {
  module: WorkspaceDefinition;
  workspaceId: string;
}

export type WorkspaceView = LazyExoticComponent<ComponentType<WorkspaceViewProps>>;

/** What a module's address handling does while the frame is shown, loaded with the frame. */
export interface RouteBehaviour {
  /** Mounted beside the frame whichever module is shown: follows the address. */
  Follow?: ComponentType<{ organizationId: string }>;
  /** Wraps the module's view: shows what the address asks for instead of it, or the view. */
  Gate?: ComponentType<{ children: ReactNode }>;
  /** A workspace was opened from the picker; `shown` tells whether this module is on screen. */
  workspaceOpened?(workspaceId: string, shown: boolean): void;
}

/** The addresses of a module beyond its own path. */
export interface WorkspaceRoutes {
  /** First path segments besides `path` that lead to the module, such as "/requests". */
  extraPaths?: readonly string[];
  /** The module's address for a workspace, when it has one per workspace. */
  pathFor?(workspaceId: string): string;
  behaviour?(): Promise<RouteBehaviour>;
}

/**
 * "always": on for everyone, whatever the user's or the workspace's map says, and opened
 * without a permission; true or false: whether the module is on for a user whose map is silent.
 */
export type DefaultOn = "always" | boolean;

export interface WorkspaceInput<Id extends string> {
  id: Id;
  label: string;
  /** The rail button's tooltip and the Home card's text. */
  description: string;
  /** The permission that opens it; "module:{id}:view" when not given. */
  permission?: string;
  /** "/" followed by one segment. */
  path: string;
  /** SVG path data in a 24 by 24 box, drawn as a line. */
  icon: string;
  /** The module's own view; without one it shows the placeholder. */
  view?: WorkspaceView;
  defaultOn: DefaultOn;
  beta?: boolean;
  /** Reached from elsewhere (the rail's footer, the picker), never from the rail. */
  hiddenFromRail?: boolean;
  routes?: WorkspaceRoutes;
}

export interface WorkspaceDefinition<Id extends string = string> {
  id: Id;
  label: string;
  description: string;
  permission: string;
  path: string;
  icon: string;
  view: WorkspaceView;
  defaultOn: DefaultOn;
  beta: boolean;
  hiddenFromRail: boolean;
  /** True exactly when the view is the placeholder. */
  placeholder: boolean;
  routes: WorkspaceRoutes;
}

export const placeholderView: WorkspaceView = lazy(async () => ({ default: PlaceholderView }));

export function defineWorkspace<const Id extends string>(input: WorkspaceInput<Id>): WorkspaceDefinition<Id> {
  const view = input.view ?? placeholderView;
  return {
    id: input.id,
    label: input.label,
    description: input.description,
    permission: input.permission ?? `module:${input.id}:view`,
    path: input.path,
    icon: input.icon,
    view,
    defaultOn: input.defaultOn,
    beta: input.beta ?? false,
    hiddenFromRail: input.hiddenFromRail ?? false,
    placeholder: view === placeholderView,
    routes: input.routes ?? {},
  };
}
