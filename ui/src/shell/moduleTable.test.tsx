// One definition list behind everything the shell shows of a module: a definition added to the
// table appears in the module list, the paths, a new workspace's map, the rail with its icon, the
// workspace area and Home's offer and count, where placeholders (Collections among them) count none.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import { setSession, signOut } from "../server/auth/store";
import { sessionRecord } from "../test/session";
import HomeWorkspace from "../HomeWorkspace/HomeWorkspace";
import { allModulesOn, moduleById, moduleIds, railModules, type ModuleId } from "./modules";
import { Rail } from "./Rail";
import { isModulePath, moduleForPath, pathForModule } from "./routes";
import { reloadShellStore, useShellStore } from "./store";
import { WorkspaceArea } from "./WorkspaceArea";
import { placeholderView } from "./workspace";

vi.mock("../moduleTable", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../moduleTable")>();
  const { defineWorkspace } = await import("./workspace");
  const { lazy } = await import("react");
  const reports = defineWorkspace({
    id: "reports",
    label: "Reports",
    description: "Weekly reports of the team",
    path: "/reports",
    icon: "M3 3h18v18H3z",
    view: lazy(async () => ({ default: () => <p>the reports view</p> })),
    defaultOn: true,
  });
  return { moduleTable: [...actual.moduleTable, reports] };
});

const reports = "reports" as ModuleId;

beforeEach(() => {
  localStorage.clear();
  reloadShellStore();
  setSession(sessionRecord({ permissions: ["*"] }));
});
afterEach(() => {
  cleanup();
  signOut();
});

describe("a definition added to the module table", () => {
  it("is a module with a path of its own, on in a new workspace's map", () => {
    expect(moduleIds.at(-1)).toBe("reports");
    expect(moduleForPath("/reports/weekly?x=1")).toBe("reports");
    expect(isModulePath("/reports")).toBe(true);
    expect(pathForModule("reports")).toBe("/reports");
    expect(allModulesOn().reports).toBe(true);
    expect(useShellStore.getState().createWorkspace("New").moduleVisibility.reports).toBe(true);
  });

  it("shows in the rail with its label and icon, and only with its permission", () => {
    const rail = railModules({ userMap: {}, workspaceMap: {}, permissions: ["*"] });
    expect(rail.map((m) => m.id)).toEqual(["home", "collections", "tests", "flows", "diagrams", "reports"]);
    expect(railModules({ userMap: {}, workspaceMap: {}, permissions: ["module:quelvar:view"] }).map((m) => m.id)).toEqual(["home", "collections"]);
    render(<Rail modules={rail} />);
    const button = document.querySelector<HTMLButtonElement>('.rail-button[data-module="reports"]')!;
    expect(button.textContent).toBe("Reports");
    expect(button.querySelector("path")!.getAttribute("d")).toBe("M3 3h18v18H3z");
  });

  it("opens its own view in the workspace area", async () => {
    useShellStore.getState().setActiveModule(reports);
    render(<WorkspaceArea />);
    expect(await screen.findByText("the reports view")).toBeTruthy();
  });

  it("is offered and counted by Home; the placeholders are offered but not counted", () => {
    expect(moduleById("tests")!.placeholder).toBe(true);
    expect(moduleById("tests")!.view).toBe(placeholderView);
    expect(moduleById("collections")!.placeholder).toBe(false);
    expect(moduleById("reports")!.placeholder).toBe(false);
    render(<HomeWorkspace />);
    const cards = [...document.querySelectorAll(".home-card")].map((c) => c.getAttribute("data-module"));
    expect(cards).toEqual(["collections", "tests", "flows", "diagrams", "reports"]);
    // Collections, Flows and the added module have views of their own.
    expect(moduleById("flows")!.placeholder).toBe(false);
    expect(document.querySelector(".home-count")!.textContent).toBe("3 modules on · turn modules on or off in Settings → Modules");
  });
});
