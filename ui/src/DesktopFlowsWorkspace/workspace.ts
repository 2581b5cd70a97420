// The Flows module: the no-code request flows.
// Without a view of its own it shows the placeholder view.
import { defineWorkspace } from "../shell/workspace";

export const flows = defineWorkspace({
  id: "flows",
  label: "Flows",
  description: "No-code request automation",
  path: "/flows",
  icon: "M6 6h4v4H6zM14 14h4v4h-4zM10 8h4v8",
  defaultOn: true,
  beta: true,
});
