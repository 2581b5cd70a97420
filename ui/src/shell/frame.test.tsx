// Frame pieces in jsdom: Home's slow mark and status lines under fake timers, the picker's create
// and delete against a router transport, the Escape stack and the workspace error boundary.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { Code, ConnectError, createRouterTransport } from "@connectrpc/connect";
import { WorkspaceService } from "../gen/movrane/workspaces/v1/workspaces_pb.js";
import { setSession, signOut } from "../server/auth/store";
import type { SessionRecord } from "../server";
import { setClientTransport as setShellTransport } from "../server/clients";
import { sessionRecord, testUser } from "../test/session";
import { pushEscape } from "./escape";
import HomeWorkspace from "../HomeWorkspace/HomeWorkspace";
import { Picker } from "./Picker";
import { reloadShellStore, useShellStore } from "./store";
import { WorkspaceBoundary } from "./WorkspaceArea";

function session(change: Partial<SessionRecord> = {}): SessionRecord {
  return sessionRecord({
    user: testUser({ email: "ana@x.io", displayName: "ana.maria_lopez" }),
    roles: ["org_admin"],
    permissions: ["module:quelvar:view"],
    ...change,
  });
}

beforeEach(() => {
  localStorage.clear();
  reloadShellStore();
});
afterEach(() => {
  cleanup();
  signOut();
  setShellTransport(undefined);
  vi.useRealTimers();
});

describe("Home", () => {
  const status = () => document.querySelector(".home-status")?.textContent;
  const row = (id: string) => document.querySelector(`[data-check="${id}"]`)!;

  it("turns unanswered checks Local at 6,000 ms and reports readiness with local data", () => {
    vi.useFakeTimers();
    setSession(session());
    render(<HomeWorkspace />);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Welcome back, Ana");
    expect(status()).toBe("Loading modules and synchronizing your data…");
    expect(document.querySelector(".home-percent")!.textContent).toBe("60%");
    act(() => void vi.advanceTimersByTime(5_999));
    expect(row("moduleAccess").getAttribute("data-status")).toBe("syncing");
    act(() => void vi.advanceTimersByTime(1));
    expect(row("moduleAccess").textContent).toContain("Using cached module access");
    expect(row("workspace").textContent).toContain("Local");
    expect(status()).toBe("Some services are slow to respond. You can continue with local data.");
    expect(document.querySelector(".home-percent")!.textContent).toBe("100%");

    act(() => {
      useShellStore.getState().setModuleVisibilityMap({});
      useShellStore.getState().replaceWorkspaces([]);
    });
    expect(status()).toBe("Ready — some services are offline, using local data.");
    expect(screen.getByRole("button", { name: "Continue to Collections" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Retry sync" })).toBeNull();
    expect(document.querySelector(".home-footer")!.textContent).toContain("Org Admin");

    // Recheck starts over: the slow mark is cleared until six more seconds pass.
    fireEvent.click(screen.getByRole("button", { name: "Recheck" }));
    expect(status()).toBe("Loading modules and synchronizing your data…");
    act(() => void vi.advanceTimersByTime(6_000));
    expect(status()).toBe("Some services are slow to respond. You can continue with local data.");
  });

  it("checks complete within a second are never called slow; a recheck starts the rule again", () => {
    vi.useFakeTimers();
    setSession(session());
    render(<HomeWorkspace />);
    act(() => void vi.advanceTimersByTime(1_000));
    act(() => {
      useShellStore.getState().setModuleVisibilityMap({});
      useShellStore.getState().replaceWorkspaces([]);
    });
    expect(status()).toBe("Your workspace is ready.");
    act(() => void vi.advanceTimersByTime(7_000));
    expect(status()).toBe("Your workspace is ready.");
    expect(vi.getTimerCount()).toBe(0);

    act(() => useShellStore.getState().refreshStartup());
    expect(status()).toBe("Loading modules and synchronizing your data…");
    act(() => void vi.advanceTimersByTime(6_000));
    expect(status()).toBe("Some services are slow to respond. You can continue with local data.");
  });

  it("counts modules with a view of their own, and says when there are none", () => {
    setSession(session({ permissions: ["*"] }));
    useShellStore.getState().setModuleVisibilityMap({ collections: false, tests: false, flows: false, diagrams: false, team: true, mail: true });
    render(<HomeWorkspace />);
    expect(document.querySelector(".home-count")!.textContent).toBe("0 modules on · turn modules on or off in Settings → Modules");
    expect([...document.querySelectorAll(".home-card")].map((c) => c.getAttribute("data-module"))).toEqual(["team", "mail"]);
    act(() => useShellStore.getState().setModuleVisibilityMap({ collections: false, tests: false, flows: false, diagrams: false }));
    expect(screen.getByText("No modules are enabled for your role yet")).toBeTruthy();
    expect(screen.getByText("Ask a workspace admin to grant you access, then use Retry sync.")).toBeTruthy();
    expect(document.querySelector(".home-footer")!.textContent).toContain("Full access");
  });
});

describe("picker", () => {
  const serverId = "123e4567-e89b-42d3-a456-426614174000";
  function serve(create: () => unknown, calls: string[]) {
    setShellTransport(
      createRouterTransport(({ service }) => {
        service(WorkspaceService, {
          createWorkspace: (req) => {
            calls.push(`create ${req.organizationId} ${req.name} "${req.description}"`);
            return create() as never;
          },
          deleteWorkspace: (req) => {
            calls.push(`delete ${req.id} ${req.organizationId}`);
            return {};
          },
        });
      }),
    );
  }
  const openPicker = () => fireEvent.click(document.querySelector(".picker-button")!);
  const buttonText = () => document.querySelector(".picker-button")!.textContent;

  it("creates on the server, or here when the server refuses", async () => {
    const calls: string[] = [];
    let refuse = false;
    serve(() => {
      if (refuse) throw new ConnectError("Read-only.", Code.Unavailable);
      return { workspace: { id: serverId, organizationId: "org", name: "Blank", ownerUserId: "u1" } };
    }, calls);
    setSession(session());
    render(<Picker />);
    openPicker();
    fireEvent.keyDown(screen.getByPlaceholderText("Search workspaces..."), { key: "Enter" });
    await waitFor(() => expect(buttonText()).toBe("Blank"));
    expect(calls).toEqual(['create org New workspace ""']);
    expect(useShellStore.getState().activeWorkspaceId).toBe(serverId);
    expect(document.querySelector(".picker-popover")).toBeNull();

    refuse = true;
    openPicker();
    fireEvent.change(screen.getByPlaceholderText("Search workspaces..."), { target: { value: "  Team X " } });
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    await waitFor(() => expect(buttonText()).toBe("Team X"));
    const state = useShellStore.getState();
    expect(state.activeWorkspaceId).toMatch(/^workspace:/);
    expect(state.globalMessage).toEqual({ title: "Workspace created on this computer only", description: "Read-only.", tone: "warning" });
  });

  it("Escape and a choice give the focus back to the button; focus moving elsewhere closes it", async () => {
    setSession(session());
    useShellStore.getState().replaceWorkspaces([{ id: serverId, name: "Server one", organizationId: "org" }], serverId);
    const outside = document.body.appendChild(document.createElement("button"));
    render(<Picker />);
    const button = document.querySelector<HTMLButtonElement>(".picker-button")!;
    openPicker();
    expect(document.activeElement).toBe(screen.getByPlaceholderText("Search workspaces..."));
    fireEvent.keyDown(window, { key: "Escape" });
    expect(document.querySelector(".picker-popover")).toBeNull();
    expect(document.activeElement).toBe(button);

    openPicker();
    fireEvent.click(document.querySelector(".picker-row")!);
    expect(document.querySelector(".picker-popover")).toBeNull();
    expect(document.activeElement).toBe(button);

    openPicker();
    outside.focus();
    await waitFor(() => expect(document.querySelector(".picker-popover")).toBeNull());
    outside.remove();
  });

  it("Create is disabled without an organisation", () => {
    setSession(session({ organizationId: "" }));
    render(<Picker />);
    openPicker();
    expect((screen.getByRole("button", { name: "Create" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("deletes a server workspace after the confirmation, a local one without a call", async () => {
    const calls: string[] = [];
    serve(() => ({}), calls);
    setSession(session());
    const store = useShellStore.getState();
    store.replaceWorkspaces([{ id: serverId, name: "Server one", ownerUserId: "u1", organizationId: "org" }], serverId);
    const local = store.createWorkspace("Local one", "", "u1");
    render(<Picker />);
    openPicker();
    expect(screen.queryByRole("button", { name: "Delete workspace Main workspace" })).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Delete workspace Local one" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(dialog.textContent).toContain("Local one");
    expect(document.activeElement?.textContent).toBe("Delete workspace");
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(useShellStore.getState().workspaces.some((w) => w.id === local.id)).toBe(true);

    fireEvent.click(screen.getByRole("button", { name: "Delete workspace Local one" }));
    fireEvent.click(within(await screen.findByRole("alertdialog")).getByRole("button", { name: "Delete workspace" }));
    await waitFor(() => expect(useShellStore.getState().workspaces.some((w) => w.id === local.id)).toBe(false));
    expect(calls).toEqual([]);

    fireEvent.click(screen.getByRole("button", { name: "Delete workspace Server one" }));
    fireEvent.click(within(await screen.findByRole("alertdialog")).getByRole("button", { name: "Delete workspace" }));
    await waitFor(() => expect(useShellStore.getState().workspaces.map((w) => w.id)).toEqual(["workspace:default"]));
    expect(calls).toEqual([`delete ${serverId} org`]);
    expect(useShellStore.getState().activeWorkspaceId).toBe("workspace:default");
  });
});

describe("Escape stack", () => {
  const press = (init: KeyboardEventInit = {}) =>
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true, ...init }));

  it("closes only the most recent entry, and nothing while composing", () => {
    const closed: string[] = [];
    const removeA = pushEscape(() => closed.push("a"));
    const removeB = pushEscape(() => closed.push("b"));
    press({ isComposing: true });
    expect(closed).toEqual([]);
    press();
    expect(closed).toEqual(["b"]);
    removeB();
    press();
    expect(closed).toEqual(["b", "a"]);
    removeA();
    press();
    expect(closed).toEqual(["b", "a"]);
  });
});

describe("workspace error boundary", () => {
  it("shows the error and renders the view again on Try again; the rest keeps working", () => {
    let fail = true;
    let outside = 0;
    function Flaky() {
      if (fail) throw new Error("view exploded");
      return <p>view is fine</p>;
    }
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <>
        <button type="button" onClick={() => (outside += 1)}>
          outside
        </button>
        <WorkspaceBoundary>{(attempt) => <Flaky key={attempt} />}</WorkspaceBoundary>
      </>,
    );
    expect(screen.getByText("Something went wrong on this screen.")).toBeTruthy();
    expect(screen.getByText("view exploded")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "outside" }));
    expect(outside).toBe(1);
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByText("view is fine")).toBeTruthy();
  });
});
