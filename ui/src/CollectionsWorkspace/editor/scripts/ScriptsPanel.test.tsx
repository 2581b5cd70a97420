// The Scripts tab in jsdom over a real draft: what the user types, the keys (completion, Tab,
// undo and redo), Packages, Snippets, the wand and "Insert example", read back from the settings.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { applyDraftPatch, newDraft, readRequestSettings, writeRequestSettings, type ProtocolLabel, type RequestDraft, type RequestSettings } from "../../../requests/model";
import type { EditorPanelProps } from "../registry";
import { ScriptsEditor } from "./ScriptsEditor";
import { ScriptsPanel } from "./ScriptsPanel";
import { blurCloseMs, ScriptEditor } from "./ScriptEditor";
import { completionItems } from "./catalogue";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

let latest: RequestDraft;

function Harness({ start }: { start: RequestDraft }) {
  const [draft, setDraft] = useState(start);
  latest = draft;
  const settings = readRequestSettings(draft.settingsJson);
  const props: EditorPanelProps = {
    draft,
    settings,
    chain: [],
    variables: () => ({}),
    canWrite: true,
    onPatch: (patch) => setDraft((d) => applyDraftPatch(d, patch)),
    onSettings: (change) => setDraft((d) => applyDraftPatch(d, { settingsJson: writeRequestSettings(change(readRequestSettings(d.settingsJson))) })),
  };
  return <ScriptsPanel {...props} />;
}

function mount(protocol: ProtocolLabel = "HTTP", change: (s: RequestSettings) => void = () => {}, name = "Get user") {
  const settings = readRequestSettings("");
  change(settings);
  const draft = { ...newDraft(protocol), name, settingsJson: writeRequestSettings(settings) };
  render(<Harness start={draft} />);
}

const stored = () => JSON.parse(latest.settingsJson) as { http: { scripts: { packages: string[]; snippets: string[]; preRequest: string; postResponse: string } } } & Record<string, { scripts: Record<string, string> }>;
const editor = () => screen.getByRole<HTMLTextAreaElement>("textbox", { name: /script$/ });
const phase = (label: string) => fireEvent.click(screen.getByRole("button", { name: label }));

/** Types `text` as the user would: the whole value changes and the caret ends after it. */
function type(text: string) {
  fireEvent.change(editor(), { target: { value: text, selectionStart: text.length, selectionEnd: text.length } });
}

describe("completion in the editor", () => {
  it("cm.env lists the environment calls first and Enter inserts the call", () => {
    mount();
    type("cm.env");
    const options = within(screen.getByRole("listbox")).getAllByRole("option");
    expect(options.slice(0, 3).map((o) => o.querySelector(".completion-label")?.textContent)).toEqual(["cm.environment.get", "cm.environment.set", "cm.environment.unset"]);
    fireEvent.keyDown(editor(), { key: "Enter" });
    expect(editor().value).toBe('cm.environment.get("")');
    expect(stored().http.scripts.preRequest).toBe('cm.environment.get("")');
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("arrows wrap, Tab takes the chosen item, Escape closes", () => {
    mount();
    type("cm.env");
    fireEvent.keyDown(editor(), { key: "ArrowUp" });
    const options = within(screen.getByRole("listbox")).getAllByRole("option");
    expect(options.at(-1)?.getAttribute("aria-selected")).toBe("true");
    fireEvent.keyDown(editor(), { key: "ArrowDown" });
    fireEvent.keyDown(editor(), { key: "ArrowDown" });
    fireEvent.keyDown(editor(), { key: "Tab" });
    expect(editor().value).toBe('cm.environment.set("", "")');
    type("cm.env");
    fireEvent.keyDown(editor(), { key: "Escape" });
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(editor().value).toBe("cm.env");
    // The caret leaving the name closes the list, so Tab indents again.
    type("x cm.env");
    expect(screen.queryByRole("listbox")).not.toBeNull();
    editor().setSelectionRange(1, 1);
    fireEvent.select(editor());
    expect(screen.queryByRole("listbox")).toBeNull();
    fireEvent.keyDown(editor(), { key: "Tab" });
    expect(editor().value).toBe("x   cm.env");
  });

  it("stays closed inside a {{reference}} and closes 120 ms after the editor loses focus", () => {
    vi.useFakeTimers();
    mount();
    type('const u = "{{cm.env');
    expect(screen.queryByRole("listbox")).toBeNull();
    type("cm.re");
    expect(screen.getByRole("listbox")).toBeTruthy();
    fireEvent.blur(editor());
    act(() => vi.advanceTimersByTime(blurCloseMs - 1));
    expect(screen.getByRole("listbox")).toBeTruthy();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByRole("listbox")).toBeNull();
  });
});

describe("keys", () => {
  it("Tab inserts two spaces at the caret", () => {
    mount();
    type("a b");
    editor().setSelectionRange(1, 1);
    fireEvent.keyDown(editor(), { key: "Tab" });
    expect(editor().value).toBe("a   b");
    expect(editor().selectionStart).toBe(3);
  });

  it("after three edits, Ctrl+Z twice and Ctrl+Shift+Z once leave the second edit; Ctrl+Y and Cmd+Z too", () => {
    mount();
    type("a");
    type("ab");
    type("abc");
    fireEvent.keyDown(editor(), { key: "z", ctrlKey: true });
    fireEvent.keyDown(editor(), { key: "z", ctrlKey: true });
    expect(editor().value).toBe("a");
    fireEvent.keyDown(editor(), { key: "Z", ctrlKey: true, shiftKey: true });
    expect(editor().value).toBe("ab");
    expect(stored().http.scripts.preRequest).toBe("ab");
    fireEvent.keyDown(editor(), { key: "y", ctrlKey: true });
    expect(editor().value).toBe("abc");
    fireEvent.keyDown(editor(), { key: "z", metaKey: true });
    expect(editor().value).toBe("ab");
  });

  it("a change from outside starts a new history", () => {
    const onChange = vi.fn();
    const items = completionItems("HTTP", "preRequest");
    const { rerender } = render(<ScriptEditor label="Pre-request script" value="" onChange={onChange} items={items} />);
    fireEvent.change(editor(), { target: { value: "typed" } });
    rerender(<ScriptEditor label="Pre-request script" value="typed" onChange={onChange} items={items} />);
    rerender(<ScriptEditor label="Pre-request script" value="from a merge" onChange={onChange} items={items} />);
    onChange.mockClear();
    fireEvent.keyDown(editor(), { key: "z", ctrlKey: true });
    expect(onChange).not.toHaveBeenCalled();
  });
});

describe("what the editor shows", () => {
  it("shows markup in a script as text, with line numbers", () => {
    mount("HTTP", (s) => (s.http.scripts.preRequest = 'const a = "<img src=x onerror=alert(1)>";\n// two'));
    const box = editor().closest(".script-editor")!;
    expect(box.querySelector("img")).toBeNull();
    expect(box.querySelector(".tok-string")?.textContent).toBe('"<img src=x onerror=alert(1)>"');
    expect(box.querySelector(".tok-comment")?.textContent).toBe("// two");
    expect(screen.getByLabelText("Line numbers").textContent).toBe("12");
  });

  it("WebSocket's phases, and a text typed in On message saved as websocket.scripts.onMessage", () => {
    mount("WebSocket");
    const phases = within(screen.getByRole("navigation", { name: "Script phases" })).getAllByRole("button");
    expect(phases.map((b) => b.textContent)).toEqual(["Before connect", "On message"]);
    phase("On message");
    expect(screen.getByText("Runs after each WebSocket message is received and can inspect cm.response.text().")).toBeTruthy();
    type("console.log(cm.response.text());");
    expect(stored().websocket.scripts.onMessage).toBe("console.log(cm.response.text());");
    expect(stored().websocket.scripts.beforeConnect).toBe("");
    expect(stored().http.scripts.postResponse).toBe("");
  });

  it("Insert example in gRPC Before invoke replaces the script with the four example lines", () => {
    mount("gRPC", (s) => (s.grpc.scripts.beforeInvoke = "old"));
    fireEvent.click(screen.getByRole("button", { name: "Insert example" }));
    const lines = stored().grpc.scripts.beforeInvoke.split("\n");
    expect(lines).toHaveLength(4);
    expect(lines[3]).toBe('console.log("Preparing Get user");');
    expect(editor().placeholder).toContain("Preparing Get user");
  });
});

it("a stored phase the protocol does not have reads as the general description", () => {
  const value = { scripts: {}, packages: [], snippets: [] };
  render(<ScriptsEditor protocol="HTTP" name="x" value={value} onChange={() => {}} canWrite initialPhase="beforeInvoke" />);
  expect(screen.getByText("Runs as part of the request lifecycle.")).toBeTruthy();
  phase("Pre-request");
  expect(screen.getByText("Runs before Send and can prepare headers, URL, body, and variables.")).toBeTruthy();
});

describe("packages, snippets and the wand", () => {
  it("the wand adds offered packages, reports the others and opens the packages panel", () => {
    mount("HTTP", (s) => (s.http.scripts.preRequest = 'const _ = require("lodash");\nconst id = cm.require("uuid").v4();'));
    expect(screen.queryByRole("region", { name: "Packages" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Install packages used by active script" }));
    const panel = screen.getByRole("region", { name: "Packages" });
    expect(within(panel).getByRole("button", { name: "Added uuid" }).textContent).toBe("Added");
    expect(within(panel).getByRole("button", { name: "Add moment" }).textContent).toBe("Add");
    expect(screen.getByRole("status").textContent).toBe("These packages are not available in the local script runtime yet: lodash");
    expect(panel.querySelector(".tool-footer")?.textContent).toBe('cm.require("uuid")');
    expect(stored().http.scripts.packages).toEqual(["uuid"]);
  });

  it("Add and Added toggle the one package list, which every protocol shares", () => {
    mount("Kafka");
    fireEvent.click(screen.getByRole("button", { name: "Packages" }));
    const panel = screen.getByRole("region", { name: "Packages" });
    expect(panel.querySelector(".tool-footer")?.textContent).toBe("No packages added yet.");
    fireEvent.click(within(panel).getByRole("button", { name: "Add moment" }));
    fireEvent.click(within(panel).getByRole("button", { name: "Add crypto-js" }));
    expect(panel.querySelector(".tool-footer")?.textContent).toBe('cm.require("moment") · cm.require("crypto-js")');
    fireEvent.click(within(panel).getByRole("button", { name: "Added moment" }));
    expect(stored().http.scripts.packages).toEqual(["crypto-js"]);
    fireEvent.change(within(panel).getByRole("searchbox", { name: "Search available runtime packages" }), { target: { value: "date" } });
    expect(within(panel).getAllByRole("listitem").map((li) => li.querySelector("code")?.textContent)).toEqual(["moment"]);
  });

  it("Post-response lists its three snippets; inserting one twice appends it twice and records its id once", () => {
    mount("HTTP", (s) => (s.http.scripts.postResponse = "const a = 1;"));
    phase("Post-response");
    fireEvent.click(screen.getByRole("button", { name: "Snippets" }));
    const panel = screen.getByRole("region", { name: "Snippets" });
    expect(within(panel).getByText("Insert a vetted `cm` snippet into the active post-response script.")).toBeTruthy();
    expect(within(panel).getAllByRole("listitem").map((li) => li.querySelector("strong")?.textContent)).toEqual(["Assert status 200", "Save token", "Log response"]);
    const insert = within(panel).getByRole("button", { name: "Insert Assert status 200" });
    fireEvent.click(insert);
    fireEvent.click(insert);
    const code = 'cm.test("status is 200", () => {\n  cm.expect(cm.response.code).to.equal(200);\n});';
    expect(stored().http.scripts.postResponse).toBe(`const a = 1;\n\n${code}\n\n${code}`);
    expect(stored().http.scripts.snippets).toEqual(["assert-status-200"]);
    fireEvent.change(within(panel).getByRole("searchbox", { name: "Search snippets" }), { target: { value: "TOKEN" } });
    expect(within(panel).getAllByRole("listitem").map((li) => li.querySelector("strong")?.textContent)).toEqual(["Save token"]);
  });

  it("a blank script takes a snippet without an empty line before it", () => {
    mount("gRPC");
    phase("On message");
    fireEvent.click(screen.getByRole("button", { name: "Snippets" }));
    fireEvent.click(screen.getByRole("button", { name: "Insert Shape gRPC message" }));
    expect(stored().grpc.scripts.onMessage.startsWith("const message = JSON.parse")).toBe(true);
    expect(stored().http.scripts.snippets).toEqual(["grpc-message-shape"]);
  });
});
