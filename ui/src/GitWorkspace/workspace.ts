// The Git module: the linked git repositories.
// Without a view of its own it shows the placeholder view.
import { defineWorkspace } from "../shell/workspace";

export const git = defineWorkspace({
  id: "git",
  label: "Git",
  description: "Source control, diffs, branches, and repository actions",
  path: "/git",
  icon: "M7 4v16M7 8a5 5 0 0 0 10 0M17 4v4",
  defaultOn: false,
});
