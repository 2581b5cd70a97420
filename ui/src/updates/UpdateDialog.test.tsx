// The update dialog in each state: the offer with its notes, the bar while downloading (capped,
// or indeterminate without a total), a failed install offering the web site, Escape as "Later"
// except while downloading.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { installFakeBridge, type FakeBridge } from "../host/fake";
import { initialUpdateState, useUpdateStore, type UpdateState } from "./store";
import { UpdateDialog } from "./UpdateDialog";

let bridge: FakeBridge | undefined;
beforeEach(() => useUpdateStore.setState(initialUpdateState));
afterEach(() => {
  cleanup();
  bridge?.uninstall();
  bridge = undefined;
});

const offer = { handle: 3, version: "1.0.2", currentVersion: "1.0.1", body: "Fixes" };
function shown(state: Partial<UpdateState>) {
  useUpdateStore.setState({ status: "available", latestVersion: "1.0.2", releaseNotes: "Fixes", pendingUpdate: offer, ...state });
  return render(<UpdateDialog />);
}
const dialog = () => screen.queryByRole("dialog");
const button = (name: string) => screen.getByRole("button", { name });
const disabled = (element: HTMLElement) => (element as HTMLButtonElement).disabled;
const escape = () => act(() => void fireEvent.keyDown(window, { key: "Escape" }));

describe("update dialog", () => {
  it("is not shown unless an offer is available or downloading", () => {
    for (const status of ["idle", "checking", "up-to-date", "error", "managed"] as const) {
      const { unmount } = shown({ status });
      expect(dialog()).toBeNull();
      unmount();
    }
  });

  it("offers the update with its notes; Later puts it off", () => {
    shown({});
    const text = dialog()!.textContent;
    for (const part of ["Update available", "Quelvar 1.0.2 is ready to install",
      "Restart to apply the update. Your workspace and drafts are saved before restarting.", "What's in this release", "Fixes"]) {
      expect(text).toContain(part);
    }
    expect(disabled(button("Update & Restart"))).toBe(false);
    fireEvent.click(button("Later"));
    expect(useUpdateStore.getState()).toMatchObject({ status: "idle", dismissedVersion: "1.0.2" });
    expect(dialog()).toBeNull();
  });

  it("leaves the notes heading out when there are none", () => {
    shown({ releaseNotes: "  " });
    expect(dialog()!.textContent).not.toContain("What's in this release");
  });

  it("Escape acts as Later", () => {
    shown({});
    escape();
    expect(useUpdateStore.getState()).toMatchObject({ status: "idle", dismissedVersion: "1.0.2" });
  });

  it.each([
    [50, 200, "25%"],
    [1, 3, "33%"],
    [2, 3, "67%"],
    [300, 200, "100%"],
  ])("while downloading %i of %i bytes the bar shows %s; both buttons are disabled and Escape does nothing", (downloaded, total, text) => {
    shown({ status: "downloading", downloadedBytes: downloaded, totalBytes: total });
    expect(dialog()!.textContent).toContain("Downloading the update. The app will restart automatically when it is ready.");
    expect(dialog()!.textContent).not.toContain("What's in this release");
    const bar = screen.getByRole("progressbar");
    expect(bar.getAttribute("aria-valuenow")).toBe(text.slice(0, -1));
    expect(dialog()!.textContent).toContain(text);
    expect(disabled(button("Later"))).toBe(true);
    expect(disabled(button("Installing…"))).toBe(true);
    escape();
    expect(useUpdateStore.getState().status).toBe("downloading");
  });

  it("without a total the bar is indeterminate and reads Downloading…", () => {
    shown({ status: "downloading", downloadedBytes: 4096, totalBytes: 0 });
    expect(screen.getByRole("progressbar").hasAttribute("aria-valuenow")).toBe(false);
    expect(dialog()!.textContent).toContain("Downloading…");
    expect(dialog()!.textContent).not.toContain("%");
  });

  it("after a failed install it shows the error and opens the download page through the opener", async () => {
    bridge = installFakeBridge();
    bridge.answer("plugin:opener|open_url", () => null);
    shown({ error: "The update could not be installed (disk full). You can download the new version from quelvar.example instead." });
    expect(screen.getByRole("alert").textContent).toContain("(disk full)");
    expect(screen.queryByRole("button", { name: "Update & Restart" })).toBeNull();
    fireEvent.click(button("Download from quelvar.example"));
    await act(async () => {});
    expect(bridge.calls).toEqual([{ cmd: "plugin:opener|open_url", args: { url: "https://quelvar.example/#download" } }]);
  });

  it("Update & Restart starts the install", async () => {
    bridge = installFakeBridge();
    bridge.answer("plugin:updater|download_and_install", () => new Promise(() => {}));
    shown({});
    fireEvent.click(button("Update & Restart"));
    expect(useUpdateStore.getState().status).toBe("downloading");
    expect(disabled(button("Installing…"))).toBe(true);
    await act(async () => {});
    expect(bridge.calls[0]).toMatchObject({ cmd: "plugin:updater|download_and_install", args: { handle: 3 } });
  });
});
