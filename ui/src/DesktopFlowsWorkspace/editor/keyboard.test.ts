// Which action each key asks for, and where it is ignored: in text fields, outside the Builder.
import { describe, expect, it } from "vitest";
import { isTyping, keyAction, type KeyPlace } from "./keyboard";

const press = (key: string, mods: Partial<{ ctrl: boolean; meta: boolean; shift: boolean; alt: boolean }> = {}) => ({
  key, ctrlKey: mods.ctrl ?? false, metaKey: mods.meta ?? false, shiftKey: mods.shift ?? false, altKey: mods.alt ?? false,
});
const builder: KeyPlace = { typing: false, canvas: true, focusedNode: false, connectionSelected: false };
const typing: KeyPlace = { ...builder, typing: true };
const elsewhere: KeyPlace = { ...builder, canvas: false };

describe("keys", () => {
  it.each([
    ["?", {}, "shortcuts"], ["/", { shift: true }, "shortcuts"], ["s", { ctrl: true }, "save"], ["S", { meta: true }, "save"],
    ["Enter", { ctrl: true }, "run"], ["R", { shift: true }, "run-result"], ["v", {}, "select-tool"], ["h", {}, "pan-tool"],
    ["f", {}, "fit"], ["=", { ctrl: true }, "zoom-in"], ["+", { ctrl: true }, "zoom-in"], ["-", { ctrl: true }, "zoom-out"],
    ["_", { ctrl: true }, "zoom-out"], ["0", { meta: true }, "zoom-reset"], ["g", {}, "grid"], ["G", {}, "grid"], ["m", {}, "minimap"],
    ["b", {}, "palette"], ["i", {}, "inspect-selected"], ["Delete", {}, "delete-selected"], ["Backspace", {}, "delete-selected"],
    ["r", {}, undefined], ["g", { ctrl: true }, undefined], ["g", { alt: true }, undefined], ["=", {}, undefined],
  ])("%s %o in the Builder: %s", (key, mods, action) => {
    expect(keyAction(press(key, mods), builder)).toBe(action);
  });

  it.each([
    ["s", { ctrl: true }, "save"], ["Enter", { ctrl: true }, "run"], ["g", {}, undefined], ["?", {}, undefined], ["Delete", {}, undefined],
  ])("%s %o while typing: %s", (key, mods, action) => {
    expect(keyAction(press(key, mods), typing)).toBe(action);
  });

  it.each([
    ["?", {}, "shortcuts"], ["R", { shift: true }, "run-result"], ["g", {}, undefined], ["=", { ctrl: true }, undefined], ["Delete", {}, undefined],
  ])("%s %o outside the Builder: %s", (key, mods, action) => {
    expect(keyAction(press(key, mods), elsewhere)).toBe(action);
  });

  it("Enter and Space act on the focused node, Enter edits a selected line", () => {
    expect(keyAction(press("Enter"), { ...builder, focusedNode: true })).toBe("open-focused");
    expect(keyAction(press(" "), { ...builder, focusedNode: true })).toBe("select-focused");
    expect(keyAction(press("Enter"), { ...builder, connectionSelected: true })).toBe("edit-connection");
    expect(keyAction(press("Enter"), builder)).toBeUndefined();
  });
});

describe("typing targets", () => {
  it.each([
    ["<input>", true], ['<input type="checkbox">', false], ["<textarea></textarea>", true], ["<select></select>", true],
    ['<div contenteditable="true"></div>', true], ['<div class="cm-editor"><div class="cm-content"></div></div>', true],
    ["<button>x</button>", false], ['<div role="button" tabindex="0"></div>', false],
  ])("%s is typing: %s", (html, expected) => {
    document.body.innerHTML = html;
    const target = document.body.querySelector(".cm-content") ?? document.body.firstElementChild;
    expect(isTyping(target)).toBe(expected);
  });
});
