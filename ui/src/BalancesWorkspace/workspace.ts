// The Budget module: the household budget.
// Its view is its own bundle, loaded on first use.
import { lazy } from "react";
import { defineWorkspace } from "../shell/workspace";

export const budget = defineWorkspace({
  id: "budget",
  label: "Budget",
  description: "Family finance and expense planning",
  path: "/budget",
  icon: "M4 7h16v12H4zM4 11h16M15 15h2",
  view: lazy(() => import("./BalancesWorkspace")),
  defaultOn: false,
});
