// The root's page choice per path, query and host, and the desktop history keys' filter.
import { describe, expect, it } from "vitest";
import { rootChoice } from "./rootChoice";
import { historyStep } from "./history";

const state = "0123456789abcdef0123456789abcdef";
const handOff = `?code=c&redirect=${encodeURIComponent(`/auth/desktop-handoff?state=${state}`)}`;

describe("root choice", () => {
  const cases: Array<[string, string, boolean, string]> = [
    ["/share", "", true, "share"],
    ["/share/abc", "", false, "share"],
    ["/shared", "", false, "frame"],
    ["/auth/desktop-handoff", "", false, "desktop-handoff"],
    ["/auth/desktop-handoff", "", true, "frame"],
    ["/auth/oauth/callback", handOff, false, "desktop-handoff"],
    ["/auth/oauth/callback", handOff.replace(state, state.toUpperCase()), false, "frame"],
    ["/auth/oauth/callback", `?redirect=${encodeURIComponent(`https://evil.example/auth/desktop-handoff?state=${state}`)}`, false, "frame"],
    ["/auth/oauth/callback", "?code=c", false, "frame"],
    ["/import/google-drive", "", true, "drive-handoff"],
    ["/oauth/authorize", "", false, "oauth-authorize"],
    ["/oauth/authorize", "", true, "frame"],
    ["/authorize-extension", "", true, "extension-authorize"],
    ["/collections", "", true, "frame"],
  ];
  it.each(cases)("%s%s desktop=%s -> %s", (path, query, desktop, kind) => {
    expect(rootChoice(path, query, desktop)).toBe(kind);
  });
});

describe("history keys", () => {
  const input = document.createElement("input");
  const checkbox = Object.assign(document.createElement("input"), { type: "checkbox" });
  const area = document.createElement("textarea");
  const editor = document.createElement("div");
  editor.className = "cm-editor";
  const inEditor = editor.appendChild(document.createElement("span"));
  const plain = document.createElement("div");
  document.body.append(input, checkbox, area, editor, plain);

  function key(init: KeyboardEventInit, target: Element = plain): KeyboardEvent {
    const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
    Object.defineProperty(event, "target", { value: target });
    return event;
  }
  const cases: Array<[string, KeyboardEvent, boolean, number]> = [
    ["Ctrl+[", key({ key: "[", ctrlKey: true }), false, -1],
    ["Ctrl+]", key({ key: "]", ctrlKey: true }), false, 1],
    ["Ctrl+[ by code", key({ key: "ü", code: "BracketLeft", ctrlKey: true }), false, -1],
    ["[ alone", key({ key: "[" }), false, 0],
    ["Ctrl+Shift+[", key({ key: "[", ctrlKey: true, shiftKey: true }), false, 0],
    ["Ctrl+Alt+[", key({ key: "[", ctrlKey: true, altKey: true }), false, 0],
    ["Ctrl+Cmd+[", key({ key: "[", ctrlKey: true, metaKey: true }), false, 0],
    ["Cmd+[ on Linux", key({ key: "[", metaKey: true }), false, 0],
    ["Cmd+[ on a Mac", key({ key: "[", metaKey: true }), true, -1],
    ["Ctrl+[ on a Mac", key({ key: "[", ctrlKey: true }), true, 0],
    ["in a text field", key({ key: "[", ctrlKey: true }, input), false, 0],
    ["on a checkbox", key({ key: "[", ctrlKey: true }, checkbox), false, -1],
    ["in a text area", key({ key: "]", ctrlKey: true }, area), false, 0],
    ["in a code editor", key({ key: "]", ctrlKey: true }, inEditor), false, 0],
  ];
  it.each(cases)("%s", (_name, event, apple, step) => expect(historyStep(event, apple)).toBe(step));
});
