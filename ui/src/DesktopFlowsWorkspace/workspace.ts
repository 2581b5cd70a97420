// The Flows module: no-code request automations, their node catalogue and saved connections.
// Its view is loaded on first use.
import { lazy } from "react";
import { defineWorkspace } from "../shell/workspace";

export const flows = defineWorkspace({
  id: "flows",
  label: "Flows",
  description: "No-code request automation",
  path: "/flows",
  icon: "M6 6h4v4H6zM14 14h4v4h-4zM10 8h4v8",
  view: lazy(() => import("./FlowsView")),
  defaultOn: true,
  beta: true,
});
