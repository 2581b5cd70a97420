// The link reader wired as at start-up, on the fake bridge: the router set before the intake
// starts, launch links that are missing, empty or failing open nothing, a launch link opens its
// path, and handed-over payloads that are no list are ignored while the first good link is opened.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../host/fake";

let bridge: FakeBridge | undefined;
beforeEach(() => {
  vi.resetModules();
  window.history.replaceState(null, "", "/start");
});
afterEach(() => {
  bridge?.uninstall();
  bridge = undefined;
});

/** Starts the intake as the page does: router first, then the intake; waits for its subscription. */
async function started(current: () => unknown) {
  bridge = installFakeBridge();
  bridge.answer("plugin:deep-link|get_current", current);
  const { installLinkRouter } = await import("./start");
  const { startLinkIntake } = await import("../server/auth/links");
  installLinkRouter();
  startLinkIntake();
  await vi.waitFor(() => expect(bridge!.listenerCount("deep-link://new-url")).toBe(1));
  return bridge;
}
const path = () => `${window.location.pathname}${window.location.search}`;

/** Every path opened until a last good link, handed over to mark the end, is opened. */
async function opened(b: FakeBridge): Promise<string[]> {
  const paths: string[] = [];
  const record = () => paths.push(path());
  window.addEventListener("popstate", record);
  b.emit("deep-link://new-url", ["quelvar://requests/End"]);
  await vi.waitFor(() => expect(paths).toContain("/requests/End"));
  window.removeEventListener("popstate", record);
  return paths;
}

describe("launch links", () => {
  it.each([
    ["null", () => null],
    ["an empty list", () => []],
    ["a failure", () => {
      throw "no links";
    }],
    ["no list", () => "quelvar://requests/R"],
  ])("%s opens nothing", async (_what, current) => {
    expect(await opened(await started(current))).toEqual(["/requests/End"]);
  });

  it("a launch link opens its path", async () => {
    await started(() => ["quelvar://workspaces/W?tab=docs#top"]);
    await vi.waitFor(() => expect(path()).toBe("/workspaces/W?tab=docs"));
  });
});

describe("handed-over links", () => {
  it("a payload that is no list is ignored; of two links the first good one opens", async () => {
    const b = await started(() => null);
    const paths: string[] = [];
    const record = () => paths.push(path());
    window.addEventListener("popstate", record);
    b.emit("deep-link://new-url", { links: ["quelvar://requests/A"] });
    b.emit("deep-link://new-url", ["quelvar:/settings", "quelvar://requests/B", "quelvar://requests/C"]);
    window.removeEventListener("popstate", record);
    expect([...paths, ...(await opened(b))]).toEqual(["/requests/B", "/requests/End"]);
  });
});
