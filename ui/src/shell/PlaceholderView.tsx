// The view of a module that has no workspace of its own: icon, label, description and one line.
import { ModuleIcon } from "./ModuleIcon";
import { texts } from "./strings";
import type { WorkspaceViewProps } from "./workspace";

export function PlaceholderView({ module }: WorkspaceViewProps) {
  return (
    <section className="placeholder-view" data-module={module.id}>
      <ModuleIcon icon={module.icon} size={40} />
      <p className="placeholder-label">{module.label}</p>
      <h1>{module.description}</h1>
      <p>{texts.placeholderLine}</p>
    </section>
  );
}
