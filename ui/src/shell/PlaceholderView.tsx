// The view of a module that has no workspace of its own: icon, label, description and one line.
import { ModuleIcon } from "./ModuleIcon";
import type { ModuleDef } from "./modules";
import { texts } from "./strings";

export function PlaceholderView({ module }: { module: ModuleDef }) {
  return (
    <section className="placeholder-view" data-module={module.id}>
      <ModuleIcon id={module.id} size={40} />
      <p className="placeholder-label">{module.label}</p>
      <h1>{module.description}</h1>
      <p>{texts.placeholderLine}</p>
    </section>
  );
}
