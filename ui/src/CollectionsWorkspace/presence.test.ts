// Presence rules: the page's session id, one entry per other user, initials, hues, the caption's
// wording by count and state, the hints and the avatars' limit.
import { create } from "@bufbuild/protobuf";
import { describe, expect, it } from "vitest";
import { PresenceEntrySchema } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { avatarsOf, hueOf, initials, newSessionId, othersOf, presenceCaption, presenceHint } from "./presence";

const entry = (userId: string, userName: string, state = "viewing", client = "web") => create(PresenceEntrySchema, { userId, userName, state, client, objectKind: "request", objectId: "r1" });

describe("session id", () => {
  it("is a random UUID where there is one, else s-{ms}-{base 36}", () => {
    expect(newSessionId(() => "uuid-1")).toBe("uuid-1");
    expect(newSessionId(null, () => 1700000000000, () => 0.5)).toBe("s-1700000000000-i");
    expect(newSessionId(null)).toMatch(/^s-\d+-[0-9a-z]+$/);
  });
});

describe("others", () => {
  it("one per user, editing preferred, own entries and left ones dropped, in order of first appearance", () => {
    const list = [entry("u-bea", "Bea"), entry("u-me", "Me", "editing"), entry("u-cy", "Cy"), entry("u-bea", "Bea", "editing"), entry("u-bea", "Bea"), entry("u-dee", "Dee", "left")];
    expect(othersOf(list, "u-me").map((e) => [e.userId, e.state])).toEqual([["u-bea", "editing"], ["u-cy", "viewing"]]);
  });

  it.each([
    ["Bea Lopez", "BL"],
    ["bea", "B"],
    ["  ana maria  lopez ", "AM"],
    ["", "?"],
    ["   ", "?"],
    ["émile zola", "ÉZ"],
  ])("initials of %j are %j", (name, want) => {
    expect(initials(name)).toBe(want);
  });

  it.each([
    ["", 0],
    ["a", 97],
    ["ab", 225],
    ["abc", 234],
  ])("hue of %j is %d", (id, hue) => {
    expect(hueOf(id)).toBe(hue);
  });

  it.each([
    [[entry("a", "Ann")], "Ann has this request open"],
    [[entry("a", "Ann"), entry("b", "Bo")], "Ann, Bo have this request open"],
    [[entry("a", "Ann", "editing"), entry("b", "Bo")], "Ann is editing this request"],
    [[entry("a", "Ann", "editing"), entry("b", "Bo", "editing")], "Ann, Bo are editing this request"],
    [[], ""],
  ])("caption %#", (others, caption) => {
    expect(presenceCaption(others)).toBe(caption);
  });

  it("hints name the state and the client; a nameless user is Someone", () => {
    expect(presenceHint(entry("a", "Ann", "editing", "desktop"))).toBe("Ann is editing this (desktop)");
    expect(presenceHint(entry("a", "", "viewing", "web"))).toBe("Someone is viewing this (web)");
  });

  it("shows four avatars, then the rest as a count", () => {
    const five = ["a", "b", "c", "d", "e"].map((id) => entry(id, id));
    expect(avatarsOf(five.slice(0, 4))).toMatchObject({ more: 0 });
    const { shown, more } = avatarsOf(five);
    expect([shown.map((e) => e.userId), more]).toEqual([["a", "b", "c", "d"], 1]);
  });
});
