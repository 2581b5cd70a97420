// The Tests module: the API tests and their suites.
// Without a view of its own it shows the placeholder view.
import { defineWorkspace } from "../shell/workspace";

export const tests = defineWorkspace({
  id: "tests",
  label: "Tests",
  description: "API tests and assertions",
  path: "/tests",
  icon: "M5 12l4 4 10-10",
  defaultOn: true,
});
