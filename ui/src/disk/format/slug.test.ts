// Names into file and directory names: transliteration before decomposition, the cut at 80, the
// fallback from the id, the short slug and the match key, and the "-2" of a taken name.
import { describe, expect, it } from "vitest";
import { claimUnique, matchKey, shortSlug, slug } from "./slug";

describe("slug", () => {
  const cases: Array<[string, string, "folder" | "request" | "environment", string, string]> = [
    ["Cyrillic, transliterated", "Получить пользователя", "request", "x", "poluchyt-polzovatelya"],
    ["letters with their own entry are taken before decomposing", "Йогурт Ёлка", "request", "x", "yohurt-yolka"],
    ["Ukrainian letters: г is h, ґ is g", "Їжак гора ґанок Євген і ў", "folder", "x", "yizhak-hora-ganok-yevhen-i-u"],
    ["hard and soft signs vanish", "объём", "folder", "x", "obyom"],
    ["Latin marks are dropped after NFKD", "Café Crème Ünïcode", "folder", "x", "cafe-creme-unicode"],
    ["compatibility forms lower-cased after NFKD", "Ⅻ ﬁle", "folder", "x", "xii-file"],
    ["runs of other characters become one dash", "  Get  user / by_id!! ", "request", "x", "get-user-by-id"],
    ["nothing usable: kind and 8 letters or digits of the id", "!!!", "request", "7F3E9A10-aaaa-bbbb", "request-7f3e9a10"],
    ["fallback skips what is not a letter or digit", "—", "folder", "1a-2b_3c-4d5e6f", "folder-1a2b3c4d"],
    ["an id without letters or digits", "", "environment", "--", "environment-item"],
    ["Chinese has no entry: fallback", "用户", "folder", "abc", "folder-abc"],
  ];
  it.each(cases)("%s", (_, name, kind, id, expected) => {
    expect(slug(name, kind, id)).toBe(expected);
  });

  it("keeps 80 characters and trims a dash left at the cut", () => {
    const long = `${"a".repeat(79)} bcdef`;
    expect(slug(long, "request", "x")).toBe("a".repeat(79));
    expect(slug("b".repeat(100), "request", "x")).toBe("b".repeat(80));
  });
});

describe("short slug and match key", () => {
  it.each([
    ["Payments API", "payments-api"],
    ["Éclair", "eclair"],
    ["Пример", "collection"], // no transliteration in the short form
    ["x".repeat(70), "x".repeat(60)],
    ["", "collection"],
  ])("shortSlug(%j) is %j", (name, expected) => {
    expect(shortSlug(name)).toBe(expected);
  });

  it.each([
    ["  My API  ", "my-api"],
    ["My_API!", "my-api"],
    ["Café", "caf"], // no decomposition in the match key
  ])("matchKey(%j) is %j", (name, expected) => {
    expect(matchKey(name)).toBe(expected);
  });
});

describe("claimUnique", () => {
  it("takes the first free of base, base-2, base-3", () => {
    const taken = new Set(["environments", "users", "users-2"]);
    expect(claimUnique("users", taken)).toBe("users-3");
    expect(claimUnique("environments", taken)).toBe("environments-2");
    expect(claimUnique("users", taken)).toBe("users-4");
    expect(claimUnique("fresh", taken)).toBe("fresh");
  });
});
