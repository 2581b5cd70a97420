// Outside links through the host's opener with the browser fallback, the web-app address of a
// path per host, and ask(): answers, the notice form, the keyboard kept inside and the focus going
// back on close.
import { afterEach, describe, expect, it, vi } from "vitest";
import { fireEvent, screen, waitFor } from "@testing-library/react";
import { installFakeBridge, type FakeBridge } from "../host/fake";
import { ask } from "./ask";
import { openExternal, webAppUrl } from "./links";

let bridge: FakeBridge | undefined;
afterEach(() => {
  bridge?.uninstall();
  bridge = undefined;
  vi.restoreAllMocks();
});

describe("outside links", () => {
  it("the host's opener opens it; no new browsing context", async () => {
    bridge = installFakeBridge();
    bridge.answer("plugin:opener|open_url", () => null);
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    await openExternal("https://example.test/docs");
    expect(bridge.calls).toEqual([{ cmd: "plugin:opener|open_url", args: { url: "https://example.test/docs" } }]);
    expect(open).not.toHaveBeenCalled();
  });

  it("a refused or missing opener falls back to a new context without opener or referrer", async () => {
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    await openExternal("https://example.test/a");
    bridge = installFakeBridge();
    await openExternal("mailto:x@example.test");
    expect(open.mock.calls).toEqual([
      ["https://example.test/a", "_blank", "noopener,noreferrer"],
      ["mailto:x@example.test", "_blank", "noopener,noreferrer"],
    ]);
  });

  it("copied links open in a browser: the production origin in the desktop, the page's own otherwise", () => {
    expect(webAppUrl("/workspaces/w/requests/r")).toBe(`${window.location.origin}/workspaces/w/requests/r`);
    bridge = installFakeBridge();
    expect(webAppUrl("/collections")).toBe(`${__QUELVAR_WEB_APP_ORIGIN__.replace(/\/+$/, "")}/collections`);
  });
});

describe("ask", () => {
  it("confirm, cancel, Escape and backdrop answers; focus returns", async () => {
    const before = document.body.appendChild(document.createElement("button"));
    before.focus();
    const cases: Array<[() => void, boolean]> = [
      [() => fireEvent.click(screen.getByRole("button", { name: "Yes" })), true],
      [() => fireEvent.click(screen.getByRole("button", { name: "No" })), false],
      [() => fireEvent.keyDown(window, { key: "Escape" }), false],
      [() => fireEvent.mouseDown(document.querySelector(".ask-backdrop")!), false],
    ];
    for (const [act, expected] of cases) {
      const answer = ask("Go on?", { confirmLabel: "Yes", cancelLabel: "No", danger: true });
      await screen.findByRole("alertdialog");
      expect(document.activeElement?.textContent).toBe("Yes");
      act();
      expect(await answer).toBe(expected);
      await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
      expect(document.activeElement).toBe(before);
    }
    before.remove();
  });

  it("a notice has one button and Escape acknowledges it", async () => {
    const answer = ask("Saved.", { notice: true });
    await screen.findByRole("alertdialog");
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["OK"]);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(await answer).toBe(true);
  });
});

describe("ask's accessible name", () => {
  it("is the title when there is one, else the message itself", async () => {
    for (const [options, name, description] of [
      [{ title: "Delete request", notice: true }, "Delete request", "Gone for good?"],
      [{ notice: true }, "Gone for good?", ""],
    ] as const) {
      const answer = ask("Gone for good?", options);
      const dialog = await screen.findByRole("alertdialog", { name });
      const describedBy = dialog.getAttribute("aria-describedby");
      expect(describedBy ? document.getElementById(describedBy)?.textContent : "").toBe(description);
      fireEvent.keyDown(window, { key: "Escape" });
      await answer;
      await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    }
  });
});

describe("ask keeps the keyboard inside", () => {
  it("Tab from the last control goes to the first and back; focus behind returns; Escape still answers", async () => {
    const behind = document.body.appendChild(document.createElement("button"));
    behind.focus();
    const answer = ask("Delete it?", { confirmLabel: "Delete", cancelLabel: "Keep" });
    await screen.findByRole("alertdialog");
    const [keep, remove] = ["Keep", "Delete"].map((name) => screen.getByRole("button", { name }));
    expect(document.activeElement).toBe(remove);
    const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement!, { key: "Tab", shiftKey });
    // jsdom moves no focus by itself: these are the two edges, where the dialog wraps around.
    tab();
    expect(document.activeElement).toBe(keep);
    tab(true);
    expect(document.activeElement).toBe(remove);
    // Focus that lands behind the dialog is taken back into it.
    behind.focus();
    expect(screen.getByRole("alertdialog").contains(document.activeElement)).toBe(true);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(await answer).toBe(false);
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(document.activeElement).toBe(behind);
    behind.remove();
  });
});
