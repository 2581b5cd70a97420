// The Printers module: the 3D printers, their live telemetry and print previews.
// Its view is its own bundle, loaded on first use.
import { lazy } from "react";
import { defineWorkspace } from "../shell/workspace";

export const printers = defineWorkspace({
  id: "printers",
  label: "Printers",
  description: "Klipper printers, live preview, and AI print loops",
  path: "/printers",
  icon: "M6 9V4h12v5M5 9h14v7H5zM8 14h8v6H8z",
  view: lazy(() => import("./PrintersWorkspace")),
  defaultOn: false,
});
