// Initials, greeting and role words as tables.
import { describe, expect, it } from "vitest";
import { greeting, initials, roleWords } from "./people";

describe("people", () => {
  it.each([
    ["Ana Maria", "x@y", "AM"],
    ["", "bob.smith@example.com", "BS"],
    ["", "bob@example.com", "BE"],
    ["cher", "", "C"],
    ["  ", "", "U"],
    ["", "", "U"],
    ["élodie-rose", "", "ÉR"],
  ])("initials of %j / %j are %j", (name, email, expected) => expect(initials(name, email)).toBe(expected));

  it.each([
    ["ana.maria_lopez", "", "Welcome back, Ana"],
    ["", "bob@example.com", "Welcome back, Bob"],
    ["Zoë Quinn", "z@q", "Welcome back, Zoë"],
    ["", "", "Welcome back"],
    ["", "@example.com", "Welcome back"],
  ])("greeting for %j / %j is %j", (name, email, expected) => expect(greeting(name, email)).toBe(expected));

  it.each([
    ["org_admin", "Org Admin"],
    ["owner", "Owner"],
    ["billing-viewer lead", "Billing Viewer Lead"],
  ])("role %j reads %j", (role, words) => expect(roleWords(role)).toBe(words));
});
