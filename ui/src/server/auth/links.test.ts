// The intake of "quelvar" links in the desktop: launch links and handed-over links reach
// sign-in first, sign-in links are never routed, and there is one subscriber however often the
// intake is started.
import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "../../host/fake";
import { cancelDesktopSignIn, listenForSignInResult, startDesktopSignIn, type DesktopResult } from "./browserSignIn";
import { newLinkEvent as newUrlEvent } from "../../host/services";
import { routeLinks, startLinkIntake } from "./links";

afterEach(() => cancelDesktopSignIn());

describe("link intake", () => {
  it("offers launch and later links to sign-in, routes the rest, and subscribes once", async () => {
    const bridge = installFakeBridge();
    const routed: string[][] = [];
    routeLinks((links) => routed.push(links));
    const results: DesktopResult[] = [];
    const stop = listenForSignInResult((result) => results.push(result));
    const opened: string[] = [];
    await startDesktopSignIn("https://id.example.test/start", "Google", { open: async (url) => void opened.push(url) });
    const state = new URLSearchParams(new URL(opened[0]).searchParams.get("redirect")!.split("?")[1]).get("state");

    bridge.answer("plugin:deep-link|get_current", () => [`quelvar://auth/callback?state=${state}&code=launch`, "quelvar://workspaces/w1"]);
    startLinkIntake();
    startLinkIntake();
    for (let i = 0; i < 20 && bridge.listenerCount(newUrlEvent) === 0; i += 1) await new Promise((r) => setTimeout(r, 5));
    expect(bridge.listenerCount(newUrlEvent)).toBe(1);
    expect(results.map((r) => r.code)).toEqual(["launch"]);
    expect(routed).toEqual([["quelvar://workspaces/w1"]]);

    // The same link again, and a stale one: not taken, not routed either.
    bridge.emit(newUrlEvent, [`quelvar://auth/callback?state=${state}&code=launch`, "QUELVAR://auth/callback?state=old&code=x"]);
    bridge.emit(newUrlEvent, null);
    expect(results).toHaveLength(1);
    expect(routed).toHaveLength(1);
    stop();
    bridge.uninstall();
  });
});
