// The frame's updates: the silent check four seconds after the first frame of the page's life
// (never again on a later mount), the automatic what's-new dialog and what closing it stores, the
// manual one on the window event, and none of the desktop's parts in a browser.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { installFakeBridge, type FakeBridge } from "../host/fake";

let bridge: FakeBridge | undefined;
beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  // The dialogs' chunk, loaded ahead: a busy machine's first transform of it must not count
  // against the waits below.
  await import("./FrameUpdates");
});
// Generous bounds for a busy machine; they end as soon as the page is there.
const patient = { timeout: 15_000 };
vi.setConfig({ testTimeout: 30_000 });
afterEach(() => {
  cleanup();
  bridge?.uninstall();
  bridge = undefined;
  vi.useRealTimers();
});

function desktop(running = "1.0.1") {
  bridge = installFakeBridge();
  bridge.answer("plugin:app|version", () => running);
  bridge.answer("install_source", () => null);
  bridge.answer("plugin:updater|check", () => ({ handle: 1, version: "1.0.2", currentVersion: running, body: "Fixes" }));
  return bridge;
}
const slot = async () => (await import("./slot")).UpdatesSlot;
const checks = () => bridge!.calls.filter((c) => c.cmd === "plugin:updater|check").length;
const settle = () => act(async () => void (await new Promise((r) => setTimeout(r, 0))));
const dialogNamed = (name: string) => screen.queryByRole("dialog", { name });

describe("the silent check", () => {
  it("runs 4 s after the frame first shows, once in the page's life", async () => {
    vi.useFakeTimers();
    desktop();
    localStorage.setItem("movrane.changelog.lastSeenVersion", "1.0.1");
    const UpdatesSlot = await slot();
    const first = render(<UpdatesSlot />);
    await act(() => vi.advanceTimersByTimeAsync(3999));
    expect(checks()).toBe(0);
    await act(() => vi.advanceTimersByTimeAsync(1));
    await vi.waitFor(() => expect(dialogNamed("Update available")).not.toBeNull(), patient);
    expect(checks()).toBe(1);
    // A new sign-in mounts the frame again: no second check.
    first.unmount();
    render(<UpdatesSlot />);
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(checks()).toBe(1);
  });

  it("in a browser nothing is scheduled and the host is never called", async () => {
    vi.useFakeTimers();
    const UpdatesSlot = await slot();
    const { container } = render(<UpdatesSlot />);
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(container.innerHTML).toBe("");
    const { useUpdateStore } = await import("./store");
    expect(useUpdateStore.getState().status).toBe("idle");
  });
});

describe("what's new", () => {
  it("first start ever: no dialog, the running version stored as seen", async () => {
    desktop();
    const UpdatesSlot = await slot();
    render(<UpdatesSlot />);
    await vi.waitFor(() => expect(localStorage.getItem("movrane.changelog.lastSeenVersion")).toBe("1.0.1"), patient);
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("after an update from 0.1.0: 1.0.1 and 1.0.0; ticking the box and Got it store the version and switch it off", async () => {
    desktop();
    localStorage.setItem("movrane.changelog.lastSeenVersion", "0.1.0");
    const UpdatesSlot = await slot();
    render(<UpdatesSlot />);
    const dialog = await screen.findByRole("dialog", { name: "What's new in Quelvar 1.0.1" }, patient);
    expect([...dialog.querySelectorAll(".whats-new-entry h3 span:first-child")].map((e) => e.textContent)).toEqual(["v1.0.1", "v1.0.0"]);
    expect(dialog.textContent).toContain("2026-12-12");
    expect(dialog.textContent).not.toContain("v0.1.0");
    fireEvent.click(screen.getByRole("checkbox", { name: "Don't show this again after future updates" }));
    fireEvent.click(screen.getByRole("button", { name: "Got it" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(localStorage.getItem("movrane.changelog.lastSeenVersion")).toBe("1.0.1");
    expect(localStorage.getItem("movrane.changelog.whatsNewEnabled")).toBe("false");
  });

  it("Escape closes the automatic dialog and marks the version seen, leaving it on", async () => {
    desktop();
    localStorage.setItem("movrane.changelog.lastSeenVersion", "1.0.0");
    const UpdatesSlot = await slot();
    render(<UpdatesSlot />);
    await screen.findByRole("dialog", { name: "What's new in Quelvar 1.0.1" }, patient);
    act(() => void fireEvent.keyDown(window, { key: "Escape" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(localStorage.getItem("movrane.changelog.lastSeenVersion")).toBe("1.0.1");
    expect(localStorage.getItem("movrane.changelog.whatsNewEnabled")).toBeNull();
  });

  it("switched off: no dialog, the version stored as seen", async () => {
    desktop();
    localStorage.setItem("movrane.changelog.lastSeenVersion", "0.1.0");
    localStorage.setItem("movrane.changelog.whatsNewEnabled", "false");
    const UpdatesSlot = await slot();
    render(<UpdatesSlot />);
    await vi.waitFor(() => expect(localStorage.getItem("movrane.changelog.lastSeenVersion")).toBe("1.0.1"), patient);
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each([["in the desktop", true], ["in a browser", false]])("the manual event %s shows every entry without the box; closing stores nothing", async (_where, inDesktop) => {
    if (inDesktop) desktop();
    localStorage.setItem("movrane.changelog.lastSeenVersion", "1.0.1");
    const UpdatesSlot = await slot();
    const { openWhatsNew } = await import("./whatsNew");
    render(<UpdatesSlot />);
    await settle();
    act(() => openWhatsNew());
    const dialog = await screen.findByRole("dialog", { name: "What's new in Quelvar 1.0.1" }, patient);
    expect(dialog.querySelectorAll(".whats-new-entry")).toHaveLength(3);
    expect(screen.queryByRole("checkbox")).toBeNull();
    const stored = JSON.stringify({ ...localStorage });
    fireEvent.click(screen.getByRole("button", { name: "Got it" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(JSON.stringify({ ...localStorage })).toBe(stored);
  });
});

describe("whatsNewEnabled", () => {
  it("is on unless the stored text is false", async () => {
    const { setWhatsNewEnabled, whatsNewEnabled } = await import("./whatsNew");
    expect(whatsNewEnabled()).toBe(true);
    localStorage.setItem("movrane.changelog.whatsNewEnabled", "no");
    expect(whatsNewEnabled()).toBe(true);
    setWhatsNewEnabled(false);
    expect(whatsNewEnabled()).toBe(false);
    setWhatsNewEnabled(true);
    expect(whatsNewEnabled()).toBe(true);
  });
});
