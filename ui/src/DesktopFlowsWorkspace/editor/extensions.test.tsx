// What the editor shows from registrations: the run overlay from a run-state source, sections,
// panels and inspector tabs only when registered, and the save command on its key.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { emptyFlow, type Flow } from "../model/records";
import { useFlowsStore } from "../store/flowsStore";
import { addNode, drawConnection } from "./editing";
import { Editor } from "./Editor";
import {
  connectionStates, registerCommand, registerInspectorTab, registerPanel, registerRunStates, registerSection, type NodeRunState,
} from "./extensions";

/** Start → check → (True) ok, (False) alert, in the store as the open flow. */
function flow(): Flow {
  let f = emptyFlow("Overlay");
  const ids: string[] = [];
  for (const [templateId, x, y] of [["trigger-manual", 80, 80], ["logic-if", 290, 80], ["end-success", 500, 20], ["notify-chat", 500, 160]] as const) {
    const made = addNode(f, templateId, { x, y });
    f = made.flow;
    ids.push(made.node!.id);
  }
  const [start, check, ok, alert] = ids as [string, string, string, string];
  f = drawConnection(drawConnection(drawConnection(f, start, 0, check, "input"), check, 0, ok, "input"), check, 1, alert, "input");
  useFlowsStore.setState({ workspace: "test", flows: [f], activeFlowId: f.id, dirtyIds: [], deletedIds: [] });
  return f;
}

// The whole editor (palette of every item, canvas) renders in each test: slow on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const undo: Array<() => void> = [];
beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  while (undo.length > 0) undo.pop()!();
});

describe("run states", () => {
  it.each<[string, Record<string, NodeRunState>, string[]]>([
    ["a passed branch", { a: "success", b: "success", c: "skipped" }, ["taken", "idle"]],
    ["a failed step", { a: "success", b: "failed" }, ["failed", "idle"]],
    ["a step not reached", { a: "success" }, ["idle", "idle"]],
    ["a handled error", { a: "handled", b: "handled", c: "failed" }, ["taken", "failed"]],
  ])("connections after %s", (_name, nodes, expected) => {
    const f = { ...emptyFlow("F"), connections: [
      { id: "ab", from: "a", fromPort: "output-0", to: "b", toPort: "input" },
      { id: "bc", from: "b", fromPort: "output-0", to: "c", toPort: "input" },
    ] };
    expect(Object.values(connectionStates(f, nodes))).toEqual(expected);
  });

  it("draws the last run on the canvas only with Show last run on, and offers it only with a source", () => {
    const f = flow();
    const { rerender } = render(<Editor flow={f} />);
    expect(screen.queryByRole("button", { name: "Show last run" })).toBeNull();
    const [start, check, ok, alert] = f.nodes.map((n) => n.id);
    const nodes: Record<string, NodeRunState> = { [start!]: "success", [check!]: "success", [ok!]: "success", [alert!]: "skipped" };
    undo.push(registerRunStates((shown) => ({ nodes, connections: connectionStates(shown, nodes) })));
    rerender(<Editor flow={f} />);
    const card = (id: string) => document.querySelector(`[data-node-id="${id}"]`)!;
    expect(card(check!).getAttribute("data-run")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Show last run" }));
    expect([check, alert].map((id) => card(id!).getAttribute("data-run"))).toEqual(["success", "skipped"]);
    const lines = [...document.querySelectorAll(".flows-line")].map((l) => l.getAttribute("data-run"));
    expect(lines).toEqual(["taken", "taken", "idle"]);
  });
});

describe("registrations", () => {
  it("shows a section and a panel once registered, and not before", () => {
    const f = flow();
    const { rerender } = render(<Editor flow={f} />);
    expect(screen.queryByRole("tab", { name: "Runs" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Console" })).toBeNull();
    undo.push(registerSection("Runs", ({ flow: shown }) => <p>runs of {shown.name}</p>));
    undo.push(registerPanel("Console", () => <aside aria-label="Console">console lines</aside>));
    rerender(<Editor flow={f} />);
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual(["Builder", "Runs", "Settings"]);
    fireEvent.click(screen.getByRole("tab", { name: "Runs" }));
    expect(screen.getByText("runs of Overlay")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Console" }));
    expect(screen.getByText("console lines")).toBeTruthy();
  });

  it("runs a registered save on Ctrl+S, even from a text field, and offers its button", () => {
    const f = flow();
    const run = vi.fn();
    undo.push(registerCommand({ id: "save", label: "Save", keys: "Cmd/Ctrl S", run }));
    render(<Editor flow={f} />);
    fireEvent.click(screen.getByRole("tab", { name: "Settings" }));
    fireEvent.keyDown(screen.getByLabelText("Name"), { key: "s", ctrlKey: true });
    expect(run).toHaveBeenCalledWith(expect.objectContaining({ flow: f }));
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(run).toHaveBeenCalledTimes(2);
  });

  it("shows the inspector's built-in tabs and a registered Settings tab first", () => {
    const f = flow();
    render(<Editor flow={f} />);
    fireEvent.doubleClick(document.querySelector(`[data-node-id="${f.nodes[1]!.id}"]`)!);
    expect(screen.getAllByRole("tab").slice(-2).map((t) => t.textContent)).toEqual(["Inputs", "Outputs"]);
    cleanup();
    undo.push(registerInspectorTab("Settings", () => <p>step form</p>));
    render(<Editor flow={f} />);
    fireEvent.doubleClick(document.querySelector(`[data-node-id="${f.nodes[1]!.id}"]`)!);
    expect(screen.getAllByRole("tab").slice(-3).map((t) => t.textContent)).toEqual(["Settings", "Inputs", "Outputs"]);
    expect(screen.getByText("step form")).toBeTruthy();
  });
});
