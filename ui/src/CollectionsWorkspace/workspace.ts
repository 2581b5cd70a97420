// The Collections module: API collections, requests and environments. Its addresses reach into
// one workspace's collections (see routes.ts); its view is loaded on first use.
import { lazy } from "react";
import { defineWorkspace } from "../shell/workspace";
import { collectionsPath } from "./routes";

export const collections = defineWorkspace({
  id: "collections",
  label: "Collections",
  description: "API collections, requests, environments, and schemas",
  permission: "module:quelvar:view",
  path: "/collections",
  icon: "M4 5h6l2 2h8v12H4z",
  view: lazy(() => import("./CollectionsView")),
  defaultOn: true,
  routes: {
    extraPaths: ["/requests", "/workspaces"],
    pathFor: collectionsPath,
    behaviour: () => import("./routeFollow"),
  },
});
