// The rail and its footer in jsdom: tooltips per rail mode, the BETA tag, the switch labels, the
// user's initials and the version button with its label and tooltip.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { setSession, signOut } from "../server/auth/store";
import { railModules } from "./modules";
import { Rail } from "./Rail";
import { sessionRecord, testUser } from "../test/session";
import { reloadShellStore, useShellStore } from "./store";

const modules = railModules({ userMap: {}, workspaceMap: {}, permissions: ["*"] });

beforeEach(() => {
  localStorage.clear();
  reloadShellStore();
  setSession(
    sessionRecord({
      user: testUser({ id: "u", email: "bob.stone@x.io", displayName: "", status: "" }),
      organizationId: "o",
      organizationName: "",
      organizationSlug: "",
    }),
  );
});
afterEach(() => {
  cleanup();
  signOut();
});

const button = (id: string) => document.querySelector<HTMLButtonElement>(`.rail-button[data-module="${id}"]`)!;

describe("rail", () => {
  it("tooltips follow the rail mode; beta modules carry their tag", () => {
    render(<Rail modules={modules} />);
    expect(button("collections").title).toBe("Collections");
    expect(screen.getByRole("button", { name: "Expand left menu" }).title).toBe("Expand menu");
    fireEvent.click(screen.getByRole("button", { name: "Expand left menu" }));
    expect(button("collections").title).toBe("API collections, requests, environments, and schemas");
    expect(screen.getByRole("button", { name: "Collapse left menu" }).title).toBe("Collapse menu");
    const betas = [...document.querySelectorAll(".beta")].map((b) => [b.closest<HTMLElement>(".rail-button")!.dataset.module, b.getAttribute("title")]);
    expect(betas).toEqual([
      ["flows", "Beta: works, but still changing"],
      ["diagrams", "Beta: works, but still changing"],
    ]);
  });

  it("the footer: theme switch, initials to Settings, version to About", () => {
    render(<Rail modules={modules} />);
    fireEvent.click(screen.getByRole("button", { name: "Toggle theme" }));
    expect(useShellStore.getState().theme).toBe("dark");
    const initials = document.querySelector<HTMLButtonElement>(".user-badge")!;
    expect(initials.textContent).toBe("BS");
    fireEvent.click(initials);
    expect(useShellStore.getState().activeModuleId).toBe("settings");
    const version = screen.getByRole("button", { name: `Quelvar Web v${__QUELVAR_VERSION__}. Open About` });
    expect(version.textContent).toBe(`v${__QUELVAR_VERSION__}`);
    expect(version.title).toBe(`Quelvar Web v${__QUELVAR_VERSION__} (${__QUELVAR_BUILD_ID__})\nClick for details and what's new`);
    fireEvent.click(version);
    expect(useShellStore.getState().requestedSettingsTab).toBe("about");
  });

  it("the user badge is named by the person, not by the initials, and says where it leads", () => {
    render(<Rail modules={modules} />);
    expect(screen.getByRole("button", { name: "bob.stone@x.io, open Settings" }).textContent).toBe("BS");
    cleanup();
    setSession(sessionRecord({ user: testUser({ email: "ana@x.io", displayName: " Ana Lopez " }) }));
    render(<Rail modules={modules} />);
    expect(screen.getByRole("button", { name: "Ana Lopez, open Settings" }).textContent).toBe("AL");
  });
});
