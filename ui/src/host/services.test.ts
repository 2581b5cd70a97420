// The typed service operations against the fake bridge: the names and arguments they send, the
// download events through the channel in order, and rejections as the host's text.
import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge, type FakeBridge } from "./fake";
import {
  appVersion,
  checkForUpdate,
  currentLinks,
  downloadAndInstall,
  installSource,
  onNewLinks,
  openUrl,
  restart,
  type DownloadEvent,
} from "./services";

let bridge: FakeBridge | undefined;
afterEach(() => {
  bridge?.uninstall();
  bridge = undefined;
});

describe("outside the host", () => {
  it("every operation rejects with the desktop-only text", async () => {
    for (const call of [appVersion, installSource, checkForUpdate, restart, currentLinks, () => openUrl("https://example.test/")]) {
      await expect(call()).rejects.toBe("This works only in Quelvar Desktop.");
    }
  });
});

describe("inside the host", () => {
  it("each operation sends its name and arguments and gives the answer", async () => {
    bridge = installFakeBridge();
    const offer = { handle: 7, version: "1.0.2", currentVersion: "1.0.1", body: "Fixes" };
    bridge.answer("plugin:app|version", () => "1.0.1");
    bridge.answer("plugin:updater|check", () => offer);
    bridge.answer("plugin:process|restart", () => null);
    bridge.answer("plugin:deep-link|get_current", () => ["quelvar://requests/R1"]);
    bridge.answer("plugin:opener|open_url", () => null);
    bridge.answer("install_source", () => "snap");
    expect(await appVersion()).toBe("1.0.1");
    expect(await installSource()).toBe("snap");
    expect(await checkForUpdate()).toEqual(offer);
    expect(await restart()).toBeUndefined();
    expect(await currentLinks()).toEqual(["quelvar://requests/R1"]);
    expect(await openUrl("https://example.test/download")).toBeUndefined();
    expect(bridge.calls).toEqual([
      { cmd: "plugin:app|version", args: {} },
      { cmd: "install_source", args: {} },
      { cmd: "plugin:updater|check", args: {} },
      { cmd: "plugin:process|restart", args: {} },
      { cmd: "plugin:deep-link|get_current", args: {} },
      { cmd: "plugin:opener|open_url", args: { url: "https://example.test/download" } },
    ]);
  });

  it("no update, and no current link, are null", async () => {
    bridge = installFakeBridge();
    bridge.answer("plugin:updater|check", () => null);
    bridge.answer("plugin:deep-link|get_current", () => null);
    expect(await checkForUpdate()).toBeNull();
    expect(await currentLinks()).toBeNull();
  });

  it("downloadAndInstall passes the handle and a channel whose events arrive in order", async () => {
    bridge = installFakeBridge();
    bridge.answer("plugin:updater|download_and_install", () => null);
    const got: DownloadEvent[] = [];
    await downloadAndInstall(7, (event) => got.push(event));
    expect(bridge.calls[0].cmd).toBe("plugin:updater|download_and_install");
    expect(bridge.calls[0].args.handle).toBe(7);
    const channel = bridge.channelOf(0, "onEvent");
    const events: DownloadEvent[] = [
      { event: "Started", data: { contentLength: 10 } },
      { event: "Progress", data: { chunkLength: 4 } },
      { event: "Progress", data: { chunkLength: 6 } },
      { event: "Finished" },
    ];
    channel.deliver(2, events[2]);
    channel.deliver(0, events[0]);
    channel.deliver(3, events[3]);
    channel.deliver(1, events[1]);
    channel.end(4);
    expect(got).toEqual(events);
  });

  it("a refused install rejects with the host's text", async () => {
    bridge = installFakeBridge();
    bridge.answer("plugin:updater|download_and_install", () => {
      throw "The update signature does not verify against the public key";
    });
    await expect(downloadAndInstall(3, () => {})).rejects.toBe("The update signature does not verify against the public key");
  });

  it("onNewLinks hands each payload's links on until unsubscribed", async () => {
    bridge = installFakeBridge();
    const got: string[][] = [];
    const stop = await onNewLinks((links) => got.push(links));
    bridge.emit("deep-link://new-url", ["quelvar://workspaces/abc"]);
    await stop();
    bridge.emit("deep-link://new-url", ["quelvar://requests/late"]);
    expect(got).toEqual([["quelvar://workspaces/abc"]]);
    expect(bridge.listenerCount("deep-link://new-url")).toBe(0);
  });
});
