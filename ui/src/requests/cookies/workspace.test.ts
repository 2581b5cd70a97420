// The workspaces' jars: one per key ("" is "local"), the change counter, the stored switch, and
// every jar emptied and dropped when the session ends.
import { afterEach, describe, expect, it } from "vitest";
import { setSession, signOut } from "../../server/auth/store";
import { sessionRecord } from "../../test/session";
import {
  clearAllJars,
  cookieChangeCount,
  cookieJarEnabled,
  setCookieJarEnabled,
  subscribeCookieChanges,
  workspaceJar,
} from "./workspace";

afterEach(() => {
  clearAllJars();
  localStorage.clear();
});

describe("workspace jars", () => {
  it("one jar per key, the empty key being the local workspace", () => {
    expect(workspaceJar("")).toBe(workspaceJar("local"));
    expect(workspaceJar("w1")).not.toBe(workspaceJar("w2"));
  });

  it("a change in any jar raises the counter once and wakes the subscribers", () => {
    let woken = 0;
    const stop = subscribeCookieChanges(() => (woken += 1));
    const before = cookieChangeCount();
    workspaceJar("w1").storeResponse("http://h/", ["a=1", "b=1"], 1);
    workspaceJar("w2").storeResponse("http://h/", ["c=1"], 1);
    workspaceJar("w2").storeResponse("http://h/", ["ignored=; Max-Age=0"], 1);
    stop();
    workspaceJar("w2").storeResponse("http://h/", ["d=1"], 1);
    expect(cookieChangeCount() - before).toBe(3);
    expect(woken).toBe(2);
  });

  it.each([
    [null, true],
    ["off", false],
    ["on", true],
    ["OFF", true],
  ])("the stored switch %j means on: %j", (stored, on) => {
    if (stored !== null) localStorage.setItem("quelvar.desktop.cookieJar.enabled.w1", stored);
    expect(cookieJarEnabled("w1")).toBe(on);
  });

  it("turning off stores \"off\", turning on removes the key; both notify", () => {
    const before = cookieChangeCount();
    setCookieJarEnabled("", false);
    expect(localStorage.getItem("quelvar.desktop.cookieJar.enabled.local")).toBe("off");
    expect(cookieJarEnabled("")).toBe(false);
    setCookieJarEnabled("", true);
    expect(localStorage.getItem("quelvar.desktop.cookieJar.enabled.local")).toBeNull();
    expect(cookieChangeCount() - before).toBe(2);
  });

  it("signing out empties and drops every workspace's jar and raises the counter", () => {
    setSession(sessionRecord());
    const first = workspaceJar("w1");
    first.storeResponse("http://h/", ["a=1"], 1);
    workspaceJar("w2").storeResponse("http://h/", ["b=1"], 1);
    const before = cookieChangeCount();
    signOut();
    expect(first.list()).toEqual([]);
    expect(workspaceJar("w1")).not.toBe(first);
    expect(workspaceJar("w1").list()).toEqual([]);
    expect(workspaceJar("w2").list()).toEqual([]);
    expect(cookieChangeCount()).toBeGreaterThan(before);
  });
});
