// The Home module: the overview the interface opens first and falls back to, with the start-up
// checks; its view is a bundle of its own.
import { lazy } from "react";
import { defineWorkspace } from "../shell/workspace";

export const home = defineWorkspace({
  id: "home",
  label: "Home",
  description: "Workspace overview and startup checks",
  path: "/",
  icon: "M4 11l8-7 8 7v9h-5v-6H9v6H4z",
  view: lazy(() => import("./HomeWorkspace")),
  defaultOn: "always",
});
