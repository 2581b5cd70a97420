// The Printers module: the 3D printers and their print loops.
// Without a view of its own it shows the placeholder view.
import { defineWorkspace } from "../shell/workspace";

export const printers = defineWorkspace({
  id: "printers",
  label: "Printers",
  description: "Klipper printers, live preview, and AI print loops",
  path: "/printers",
  icon: "M6 9V4h12v5M5 9h14v7H5zM8 14h8v6H8z",
  defaultOn: false,
});
