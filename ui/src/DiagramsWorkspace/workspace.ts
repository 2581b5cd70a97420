// The Diagrams module: diagrams and service maps.
// Without a view of its own it shows the placeholder view.
import { defineWorkspace } from "../shell/workspace";

export const diagrams = defineWorkspace({
  id: "diagrams",
  label: "Diagrams",
  description: "Service maps, cloud architecture, UML, C4 and Mermaid diagrams",
  path: "/diagrams",
  icon: "M4 4h6v6H4zM14 14h6v6h-6zM10 7h4v10",
  defaultOn: true,
  beta: true,
});
