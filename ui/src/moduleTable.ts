// The module table: every module of the product in rail order, one definition each. A workspace
// brings its definition from its own directory; the modules without a workspace are defined here.
import { defineWorkspace } from "./shell/workspace";
import { home } from "./HomeWorkspace/workspace";
import { collections } from "./CollectionsWorkspace/workspace";
import { tests } from "./TestsHome/workspace";
import { flows } from "./DesktopFlowsWorkspace/workspace";
import { git } from "./GitWorkspace/workspace";
import { diagrams } from "./DiagramsWorkspace/workspace";
import { printers } from "./PrintersWorkspace/workspace";
import { budget } from "./BalancesWorkspace/workspace";
import { settings } from "./SettingsWorkspace/workspace";

const documents = defineWorkspace({
  id: "documents",
  label: "Documents",
  description: "DOCX, spreadsheets, and workspace documents",
  path: "/documents",
  icon: "M6 3h8l4 4v14H6zM14 3v4h4",
  defaultOn: false,
});

const calendar = defineWorkspace({
  id: "calendar",
  label: "Calendar",
  description: "Events, schedules, and reminders",
  path: "/calendar",
  icon: "M4 6h16v14H4zM4 10h16M8 3v5M16 3v5",
  defaultOn: false,
});

const databases = defineWorkspace({
  id: "databases",
  label: "Databases",
  description: "Database connections and query consoles",
  path: "/databases",
  icon: "M5 6c0-3 14-3 14 0v12c0 3-14 3-14 0zM5 6c0 3 14 3 14 0M5 12c0 3 14 3 14 0",
  defaultOn: false,
});

const servers = defineWorkspace({
  id: "servers",
  label: "Servers",
  description: "SSH, SFTP, snippets, and tunnels",
  path: "/servers",
  icon: "M4 5h16v6H4zM4 13h16v6H4zM7 8h1M7 16h1",
  defaultOn: false,
});

const team = defineWorkspace({
  id: "team",
  label: "Team",
  description: "Members, organizations, and roles",
  path: "/team",
  icon: "M9 11a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM3 20c0-4 12-4 12 0M16 11a3 3 0 1 0 0-6M18 20c0-3-1-4-3-5",
  defaultOn: false,
});

const mail = defineWorkspace({
  id: "mail",
  label: "Mail",
  description: "Email client and notifications",
  path: "/mail",
  icon: "M3 6h18v12H3zM3 6l9 7 9-7",
  defaultOn: false,
});

const admin = defineWorkspace({
  id: "admin",
  label: "Admin",
  description: "System settings, RBAC, and audit",
  path: "/admin",
  icon: "M12 3l8 4v5c0 5-4 8-8 9-4-1-8-4-8-9V7z",
  defaultOn: false,
});

export const moduleTable = [
  home,
  collections,
  tests,
  flows,
  git,
  diagrams,
  printers,
  documents,
  budget,
  calendar,
  databases,
  servers,
  team,
  mail,
  admin,
  settings,
] as const;
