// The update store on the fake bridge: the browser rule, managed installs that never reach the
// updater, every outcome of a check, putting an offer off, the install with its progress, the
// before-restart work ahead of the restart, and the failure texts.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../host/fake";
import type { UpdateOffer } from "../host/services";
import { registerBeforeRestart } from "./restart";
import { failureMessage, initialUpdateState, installErrorText, useUpdateStore } from "./store";

let bridge: FakeBridge | undefined;
const store = () => useUpdateStore.getState();
const offer = (version = "1.0.2", body = "Fixes"): UpdateOffer => ({ handle: 7, version, currentVersion: "1.0.1", body });
const cmds = () => bridge!.calls.map((c) => c.cmd);

function desktop({ source = null as unknown, check = (): unknown => offer() } = {}) {
  bridge = installFakeBridge();
  bridge.answer("install_source", () => source);
  bridge.answer("plugin:app|version", () => "1.0.1");
  bridge.answer("plugin:updater|check", check);
  return bridge;
}

beforeEach(() => useUpdateStore.setState(initialUpdateState));
afterEach(() => {
  bridge?.uninstall();
  bridge = undefined;
  vi.useRealTimers();
});

describe("in a browser", () => {
  it("a silent check does nothing; one asked for says updates need the desktop app", async () => {
    await store().checkForUpdate({ silent: true });
    expect(store()).toMatchObject(initialUpdateState);
    await store().checkForUpdate({ silent: false });
    expect(store()).toMatchObject({ status: "error", error: "Updates are only available in the installed desktop app." });
  });
});

describe("checking", () => {
  it("an install source gives managed and the updater is never asked", async () => {
    desktop({ source: "snap" });
    useUpdateStore.setState({ error: "old" });
    await store().checkForUpdate({ silent: true });
    expect(store()).toMatchObject({ status: "managed", managedBy: "snap", currentVersion: "1.0.1", error: null, pendingUpdate: null });
    expect(cmds()).toEqual(["install_source", "plugin:app|version"]);
  });

  it("managed keeps the last version when the version query fails", async () => {
    desktop({ source: "flatpak" });
    bridge!.answer("plugin:app|version", () => {
      throw "no version";
    });
    useUpdateStore.setState({ currentVersion: "0.9.0" });
    await store().checkForUpdate();
    expect(store()).toMatchObject({ status: "managed", managedBy: "flatpak", currentVersion: "0.9.0" });
  });

  it.each([
    ["a failing install_source", () => {
      throw "boom";
    }],
    ["an empty answer", () => ""],
    ["null", () => null],
  ])("%s counts as no source", async (_what, answer) => {
    desktop();
    bridge!.answer("install_source", answer);
    await store().checkForUpdate();
    expect(store().status).toBe("available");
    expect(cmds()).toContain("plugin:updater|check");
  });

  it("no update: up to date, with the time of the check", async () => {
    desktop({ check: () => null });
    useUpdateStore.setState({ latestVersion: "1.0.0", pendingUpdate: offer("1.0.0") });
    const before = Date.now();
    await store().checkForUpdate();
    expect(store()).toMatchObject({ status: "up-to-date", latestVersion: null, pendingUpdate: null, currentVersion: "1.0.1", error: null });
    expect(Date.parse(store().lastCheckedAt!)).toBeGreaterThanOrEqual(before - 1000);
  });

  it("shows checking while the updater answers", async () => {
    let answer: (value: unknown) => void = () => {};
    desktop({ check: () => new Promise((done) => (answer = done)) });
    const running = store().checkForUpdate();
    await vi.waitFor(() => expect(cmds()).toContain("plugin:updater|check"));
    expect(store()).toMatchObject({ status: "checking", error: null });
    // A second check while one runs asks nothing more.
    await store().checkForUpdate();
    expect(cmds().filter((c) => c === "plugin:updater|check")).toHaveLength(1);
    answer(null);
    await running;
    expect(store().status).toBe("up-to-date");
  });

  it("an offer is available with its notes; Later puts it off; the same version again stays quiet; a newer one does not", async () => {
    desktop();
    await store().checkForUpdate({ silent: true });
    expect(store()).toMatchObject({ status: "available", latestVersion: "1.0.2", releaseNotes: "Fixes", pendingUpdate: { handle: 7 } });
    store().dismiss();
    expect(store()).toMatchObject({ status: "idle", dismissedVersion: "1.0.2" });
    await store().checkForUpdate({ silent: true });
    expect(store()).toMatchObject({ status: "idle", latestVersion: "1.0.2", pendingUpdate: { version: "1.0.2" } });
    expect(store().lastCheckedAt).not.toBeNull();
    bridge!.answer("plugin:updater|check", () => offer("1.0.3", ""));
    await store().checkForUpdate();
    expect(store()).toMatchObject({ status: "available", latestVersion: "1.0.3", releaseNotes: "" });
  });

  it.each([
    ["the host's text", "The update server answered 500", "The update server answered 500"],
    ["an error object's message", new Error("offline"), "offline"],
    ["an empty text", "", "Could not check for updates."],
  ])("a failure with %s", async (_what, failure, text) => {
    desktop({
      check: () => {
        throw failure;
      },
    });
    await store().checkForUpdate({ silent: true });
    expect(store()).toMatchObject({ status: "error", error: text, lastCheckedAt: null });
  });
});

describe("failure texts", () => {
  it("takes the host's text as it is, else an error's message", () => {
    expect(failureMessage("text")).toBe("text");
    expect(failureMessage(new Error("m"))).toBe("m");
    expect(failureMessage(new Error(""))).toBeNull();
    expect(failureMessage(undefined)).toBeNull();
    expect(failureMessage({ code: 1 })).toBeNull();
  });

  const cannot =
    "This version of Quelvar cannot install updates by itself. Download the new version from quelvar.example and install it over this one; your data stays.";
  it.each([
    ["The update signature does not verify against the public key", cannot],
    ["bad SIGNATURE", cannot],
    ["Minisign refused", cannot],
    ["wrong Public Key", cannot],
    ["no PubKey configured", cannot],
    ["disk full", "The update could not be installed (disk full). You can download the new version from quelvar.example instead."],
    [null, "The update could not be installed. You can download the new version from quelvar.example instead."],
  ])("install failure %j", (message, text) => {
    expect(installErrorText(message)).toBe(text);
  });
});

describe("installing", () => {
  function available() {
    const b = desktop();
    b.answer("plugin:updater|download_and_install", () => new Promise(() => {}));
    useUpdateStore.setState({ status: "available", latestVersion: "1.0.2", pendingUpdate: offer(), downloadedBytes: 5, totalBytes: 9, error: "old" });
    return b;
  }
  const installCall = () => bridge!.calls.findIndex((c) => c.cmd === "plugin:updater|download_and_install");

  it("counts the download's events, runs the before-restart work, then restarts", async () => {
    const b = available();
    let finish: () => void = () => {};
    b.answer("plugin:updater|download_and_install", () => new Promise<null>((done) => (finish = () => done(null))));
    const order: string[] = [];
    b.answer("plugin:process|restart", () => void order.push("restart"));
    const stop = registerBeforeRestart(async () => {
      await new Promise((r) => setTimeout(r, 10));
      order.push("drafts written");
    });
    const installing = store().installAndRelaunch();
    expect(store()).toMatchObject({ status: "downloading", downloadedBytes: 0, totalBytes: 0, error: null });
    await vi.waitFor(() => expect(installCall()).toBeGreaterThanOrEqual(0));
    expect(b.calls[installCall()].args.handle).toBe(7);
    const channel = b.channelOf(installCall(), "onEvent");
    channel.deliver(0, { event: "Started", data: { contentLength: 100 } });
    channel.deliver(1, { event: "Progress", data: { chunkLength: 60 } });
    channel.deliver(2, { event: "Progress", data: { chunkLength: 70 } });
    expect(store()).toMatchObject({ downloadedBytes: 130, totalBytes: 100 });
    channel.deliver(3, { event: "Finished" });
    // No restart before the install has finished.
    expect(order).toEqual([]);
    finish();
    await installing;
    stop();
    expect(order).toEqual(["drafts written", "restart"]);
  });

  it("a download without a length keeps the total at 0 while the pieces add up", async () => {
    const b = available();
    void store().installAndRelaunch();
    await vi.waitFor(() => expect(installCall()).toBeGreaterThanOrEqual(0));
    const channel = b.channelOf(installCall(), "onEvent");
    channel.deliver(0, { event: "Started", data: { contentLength: null } });
    channel.deliver(1, { event: "Progress", data: { chunkLength: 4 } });
    expect(store()).toMatchObject({ status: "downloading", downloadedBytes: 4, totalBytes: 0 });
    // Neither a check nor Later disturbs a running install.
    await store().checkForUpdate();
    store().dismiss();
    expect(store().status).toBe("downloading");
    expect(cmds().filter((c) => c === "plugin:updater|check")).toHaveLength(0);
  });

  it("a refused signature puts the offer back with the web site's text", async () => {
    const b = available();
    b.answer("plugin:updater|download_and_install", () => {
      throw "The update signature was made with another key (key id 1, expected 2)";
    });
    await store().installAndRelaunch();
    expect(store()).toMatchObject({ status: "available", pendingUpdate: { handle: 7 } });
    expect(store().error).toMatch(/^This version of Quelvar cannot install updates by itself\./);
    expect(cmds()).not.toContain("plugin:process|restart");
  });

  it("a failing restart is an install failure too", async () => {
    const b = available();
    b.answer("plugin:updater|download_and_install", () => null);
    b.answer("plugin:process|restart", () => {
      throw "restart refused";
    });
    await store().installAndRelaunch();
    expect(store()).toMatchObject({
      status: "available",
      error: "The update could not be installed (restart refused). You can download the new version from quelvar.example instead.",
    });
  });

  it("without an offer nothing is installed", async () => {
    desktop();
    await store().installAndRelaunch();
    expect(store().status).toBe("idle");
    expect(bridge!.calls).toEqual([]);
  });
});

describe("before-restart work", () => {
  it("a failing or stuck flush never holds the restart back for more than its bound", async () => {
    vi.useFakeTimers();
    const b = desktop();
    b.answer("plugin:updater|download_and_install", () => null);
    let restarted = false;
    b.answer("plugin:process|restart", () => void (restarted = true));
    let written = false;
    const stops = [
      registerBeforeRestart(() => {
        throw new Error("storage refused");
      }),
      registerBeforeRestart(() => new Promise(() => {})),
      registerBeforeRestart(() => void (written = true)),
    ];
    useUpdateStore.setState({ status: "available", latestVersion: "1.0.2", pendingUpdate: offer() });
    const installing = store().installAndRelaunch();
    await vi.advanceTimersByTimeAsync(1999);
    expect(written).toBe(true);
    expect(restarted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await installing;
    expect(restarted).toBe(true);
    for (const stop of stops) stop();
  });
});
