// The one download helper: the anchor it clicks, and in the desktop the wait for the host's report
// of that file (also when the host numbered the name), its failure, and no listeners left behind.
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../host/fake";
import { downloadBlob, isSavedAs } from "./download";

let bridge: FakeBridge | undefined;
afterEach(() => {
  bridge?.uninstall();
  bridge = undefined;
  vi.restoreAllMocks();
});

/** The anchors clicked, with their name and blob content. */
function watchClicks(): Array<{ download: string; href: string }> {
  const clicks: Array<{ download: string; href: string }> = [];
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
    clicks.push({ download: this.download, href: this.href });
  });
  return clicks;
}

describe("isSavedAs", () => {
  it.each([
    ["map.png", "map.png", true],
    ["map.png", "map (1).png", true],
    ["map.png", "map (12).png", true],
    ["map.png", "map (x).png", false],
    ["map.png", "map (1).svg", false],
    ["map.png", "other.png", false],
    ["a.b.drawio", "a.b (2).drawio", true],
    ["README", "README (1)", true],
    [".env", ".env (1)", true],
  ])("%s saved as %s: %s", (requested, saved, expected) => {
    expect(isSavedAs(requested, saved)).toBe(expected);
  });
});

describe("downloadBlob", () => {
  it("in a browser clicks a hidden anchor with the file name on the blob's address, and leaves no anchor", async () => {
    const clicks = watchClicks();
    const result = await downloadBlob(new Blob(["x"]), "checkout-on-aws.drawio");
    expect(result).toEqual({ fileName: "checkout-on-aws.drawio" });
    expect(clicks).toHaveLength(1);
    expect(clicks[0].download).toBe("checkout-on-aws.drawio");
    expect(clicks[0].href).toMatch(/^blob:/);
    expect(document.querySelector("a[download]")).toBeNull();
  });

  it("in the desktop waits for the report of its file, numbered or not, and stops listening", async () => {
    bridge = installFakeBridge();
    const clicks = watchClicks();
    const pending = downloadBlob(new Blob(["x"]), "map.png");
    await vi.waitFor(() => expect(clicks).toHaveLength(1));
    let settled = false;
    void pending.then(() => (settled = true));
    bridge.emit("download://finished", { fileName: "other.png", path: "/home/u/Downloads/other.png" });
    await Promise.resolve();
    expect(settled).toBe(false);
    bridge.emit("download://finished", { fileName: "map (1).png", path: "/home/u/Downloads/map (1).png" });
    await expect(pending).resolves.toEqual({ fileName: "map (1).png", path: "/home/u/Downloads/map (1).png" });
    await vi.waitFor(() => expect([bridge!.listenerCount("download://finished"), bridge!.listenerCount("download://failed")]).toEqual([0, 0]));
  });

  it("in the desktop rejects with the host's reason when the download failed", async () => {
    bridge = installFakeBridge();
    const clicks = watchClicks();
    const pending = downloadBlob(new Blob(["x"]), "map.drawio");
    await vi.waitFor(() => expect(clicks).toHaveLength(1));
    bridge.emit("download://failed", { fileName: "map.drawio", error: "No space left on device" });
    await expect(pending).rejects.toThrow("No space left on device");
    await vi.waitFor(() => expect(bridge!.listenerCount("download://failed")).toBe(0));
  });
});
