// The Settings module: account, organisation and program settings, opened from the rail's footer and the picker.
// Its view is loaded on first use.
import { lazy } from "react";
import { defineWorkspace } from "../shell/workspace";

export const settings = defineWorkspace({
  id: "settings",
  label: "Settings",
  description: "Account, session, roles, and sign out",
  permission: "module:home:view",
  path: "/settings",
  icon: "M12 9a3 3 0 1 0 0 6 3 3 0 0 0 0-6zM12 2v3M12 19v3M2 12h3M19 12h3",
  defaultOn: "always",
  hiddenFromRail: true,
  view: lazy(() => import("./SettingsView")),
});
