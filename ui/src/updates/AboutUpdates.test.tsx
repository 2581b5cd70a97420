// The About pieces: nothing in a browser; the status line for each state; when the last check
// was; the update command of a managed install; "Check for updates" disabled while checking and
// when managed, and a check that is not silent otherwise.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { installFakeBridge, type FakeBridge } from "../host/fake";
import { AboutUpdates, statusText } from "./AboutUpdates";
import { initialUpdateState, useUpdateStore } from "./store";

let bridge: FakeBridge | undefined;
beforeEach(() => useUpdateStore.setState(initialUpdateState));
afterEach(() => {
  cleanup();
  bridge?.uninstall();
  bridge = undefined;
});

const check = () => screen.getByRole("button", { name: "Check for updates" }) as HTMLButtonElement;

describe("statusText", () => {
  it.each([
    ["managed", "snap", "Updates come from Snap"],
    ["managed", "aur", "Updates come from the AUR (pacman)"],
    ["managed", "nix", "Updates come from nix"],
    ["checking", null, "Checking…"],
    ["available", null, "Version 1.0.2 is available"],
    ["downloading", null, "Installing version 1.0.2…"],
    ["up-to-date", null, "You are on the latest version"],
    ["error", null, "Could not check for updates"],
  ] as const)("%s (%s)", (status, managedBy, text) => {
    expect(statusText({ status, latestVersion: "1.0.2", managedBy })).toBe(text);
  });

  it("idle: not checked yet, unless an offer was put off", () => {
    expect(statusText({ status: "idle", latestVersion: null, managedBy: null })).toBe("Not checked yet");
    expect(statusText({ status: "idle", latestVersion: "1.0.2", managedBy: null })).toBe("Version 1.0.2 is available");
  });
});

describe("AboutUpdates", () => {
  it("renders nothing in a browser", () => {
    const { container } = render(<AboutUpdates />);
    expect(container.innerHTML).toBe("");
  });

  it("never checked: Not checked yet and Never; the button runs a check that is not silent", async () => {
    bridge = installFakeBridge();
    bridge.answer("install_source", () => null);
    bridge.answer("plugin:app|version", () => "1.0.1");
    bridge.answer("plugin:updater|check", () => {
      throw "The update server answered 500";
    });
    render(<AboutUpdates />);
    expect(screen.getByRole("status").textContent).toBe("Not checked yet");
    expect(screen.getByText("Never")).toBeTruthy();
    fireEvent.click(check());
    await waitFor(() => expect(screen.getByRole("status").textContent).toBe("Could not check for updates"));
    expect(screen.getByText("The update server answered 500")).toBeTruthy();
    expect(check().disabled).toBe(false);
  });

  it("shows the local date and time of the last check", () => {
    bridge = installFakeBridge();
    const at = "2027-01-15T09:30:00.000Z";
    useUpdateStore.setState({ status: "up-to-date", lastCheckedAt: at });
    render(<AboutUpdates />);
    expect(screen.getByText(new Date(at).toLocaleString())).toBeTruthy();
  });

  it.each([
    ["snap", "To update, run sudo snap refresh quelvar."],
    ["flatpak", "To update, run flatpak update."],
    ["homebrew", null],
  ])("managed by %s", (source, line) => {
    bridge = installFakeBridge();
    useUpdateStore.setState({ status: "managed", managedBy: source });
    render(<AboutUpdates />);
    const command = document.querySelector(".about-updates-command");
    expect(command?.textContent ?? null).toBe(line);
    expect(check().disabled).toBe(true);
  });

  it("is disabled while checking", () => {
    bridge = installFakeBridge();
    useUpdateStore.setState({ status: "checking" });
    render(<AboutUpdates />);
    expect(check().disabled).toBe(true);
  });
});
