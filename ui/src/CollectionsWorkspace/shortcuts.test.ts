// The shortcut handler: Mod from the platform or user agent, the key texts, "?" outside fields, the
// dialogs that hold every other key, keys in fields only with Mod, Alt digits by their place.
import { afterEach, describe, expect, it, vi } from "vitest";
import { comboText, handleKey, holdShortcuts, registerShortcut, shortcutsHeld, usesCmd } from "./shortcuts";

describe("Mod", () => {
  it.each([
    ["MacIntel", "Mozilla/5.0 (X11; Linux x86_64)", true],
    ["", "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)", true],
    ["Linux x86_64", "Mozilla/5.0 (iPad; CPU OS 17_0)", true],
    ["Linux x86_64", "Mozilla/5.0 (X11; Linux x86_64)", false],
    ["Win32", "Mozilla/5.0 (Windows NT 10.0; Win64; x64)", false],
  ])("platform %j, agent %j: Cmd %s", (platform, agent, cmd) => {
    expect(usesCmd(platform, agent)).toBe(cmd);
  });

  it("shows as Cmd or Ctrl, a blank and the key", () => {
    expect(comboText(true, { shift: false, key: "k" })).toBe("Cmd K");
    expect(comboText(false, { shift: true, key: "d" })).toBe("Ctrl Shift D");
    expect(comboText(false, { shift: false, key: "enter" })).toBe("Ctrl Enter");
  });
});

describe("the handler", () => {
  const released: Array<() => void> = [];
  afterEach(() => {
    for (const release of released.splice(0)) release();
    document.body.innerHTML = "";
  });

  function press(init: KeyboardEventInit, target: Element = document.body) {
    const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
    Object.defineProperty(event, "target", { value: target });
    return event;
  }
  const context = (blocked = false) => ({ blocked: () => blocked, openHelp: vi.fn(), openTab: vi.fn() });
  const field = (html: string) => {
    document.body.innerHTML = html;
    return document.body.firstElementChild!;
  };

  it("? opens the shortcuts outside fields only; in an input, text area, select or editable element it stays text", () => {
    const outside = context();
    expect(handleKey(press({ key: "?" }), outside)).toBe(true);
    expect(outside.openHelp).toHaveBeenCalledOnce();
    for (const html of ["<input type='search'>", "<textarea></textarea>", "<select><option>a</option></select>", "<div contenteditable='true'></div>"]) {
      const inside = context();
      expect(handleKey(press({ key: "?" }, field(html)), inside)).toBe(false);
      expect(inside.openHelp).not.toHaveBeenCalled();
    }
  });

  it("Mod keys fire with Ctrl or Cmd, in fields too; without Mod a field keeps its keys", () => {
    const search = vi.fn();
    released.push(registerShortcut("search", search));
    expect(handleKey(press({ key: "k", ctrlKey: true }), context())).toBe(true);
    expect(handleKey(press({ key: "K", metaKey: true }, field("<input>")), context())).toBe(true);
    expect(search).toHaveBeenCalledTimes(2);
    const tabs = context();
    expect(handleKey(press({ key: "1", code: "Digit1", altKey: true }, field("<textarea></textarea>")), tabs)).toBe(false);
    expect(tabs.openTab).not.toHaveBeenCalled();
  });

  it("Shift tells Mod D (clone) from Mod Shift D (diagnostics); a key no one registered passes", () => {
    const clone = vi.fn();
    const diagnostics = vi.fn();
    released.push(registerShortcut("clone", clone), registerShortcut("diagnostics", diagnostics));
    handleKey(press({ key: "d", ctrlKey: true }), context());
    handleKey(press({ key: "D", ctrlKey: true, shiftKey: true }), context());
    expect([clone.mock.calls.length, diagnostics.mock.calls.length]).toEqual([1, 1]);
    expect(handleKey(press({ key: "Enter", ctrlKey: true }), context())).toBe(false);
  });

  it("while the shortcuts or cookies dialog is open nothing else fires", () => {
    const save = vi.fn();
    released.push(registerShortcut("save", save));
    expect(handleKey(press({ key: "s", ctrlKey: true }), context(true))).toBe(false);
    const release = holdShortcuts();
    expect(shortcutsHeld()).toBe(true);
    release();
    release();
    expect(shortcutsHeld()).toBe(false);
    expect(save).not.toHaveBeenCalled();
  });

  it("Alt 1 to 9 open the editor tabs by the key's place, whatever character Alt makes", () => {
    const tabs = context();
    expect(handleKey(press({ key: "¡", code: "Digit1", altKey: true }), tabs)).toBe(true);
    expect(handleKey(press({ key: "9", code: "Digit9", altKey: true }), tabs)).toBe(true);
    expect(handleKey(press({ key: "0", code: "Digit0", altKey: true }), tabs)).toBe(false);
    expect(tabs.openTab.mock.calls).toEqual([[0], [8]]);
  });
});
