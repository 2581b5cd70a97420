// The Diagrams module: diagrams and service maps of the active workspace. Its view, and with it
// the diagram libraries, loads on first use.
import { lazy } from "react";
import { defineWorkspace } from "../shell/workspace";

export const diagrams = defineWorkspace({
  id: "diagrams",
  label: "Diagrams",
  description: "Service maps, cloud architecture, UML, C4 and Mermaid diagrams",
  path: "/diagrams",
  icon: "M4 4h6v6H4zM14 14h6v6h-6zM10 7h4v10",
  view: lazy(() => import("./DiagramsView")),
  defaultOn: true,
  beta: true,
});
