// Sign-up attribution: the partner code rule and the record built from the address and referrer.
import { describe, expect, it } from "vitest";
import { buildAttribution, validPartnerCode } from "./attribution";

describe("partner code", () => {
  it.each([
    [" Partner_1 ", "partner_1"],
    ["ab", "ab"],
    ["a", null],
    ["x".repeat(33), null],
    ["has space", null],
    ["dots.no", null],
    [null, null],
  ])("%j -> %j", (text, code) => expect(validPartnerCode(text)).toBe(code));
});

describe("attribution record", () => {
  const page = (href: string, referrer = "", cookies = "") => buildAttribution({ href, referrer, cookies });

  it("takes the utm values (trimmed, at most 100), the landing path and the partner", () => {
    expect(page(`https://app.quelvar.example/start?utm_source=%20news%20&utm_campaign=${"c".repeat(120)}&via=Friend#x`)).toEqual({
      utmSource: "news",
      utmMedium: "",
      utmCampaign: "c".repeat(100),
      referrerHost: "",
      landingPath: "/start",
      partnerCode: "friend",
    });
  });

  it.each([
    ["https://www.blog.example/post", "blog.example"],
    ["https://app.quelvar.example/other", ""],
    ["https://github.com/x", ""],
    ["https://accounts.google.com/o", ""],
    ["not a url", ""],
  ])("referrer %s gives %j", (referrer, host) => {
    expect(page("https://app.quelvar.example/", referrer)?.referrerHost).toBe(host);
  });

  it("quelvar_ref and quelvar_landing win; the cookie stands in for a missing via", () => {
    const record = page("https://app.quelvar.example/?quelvar_ref=Partner.Site&quelvar_landing=/pricing", "https://blog.example/", "a=1; quelvar_partner=kept");
    expect(record).toMatchObject({ referrerHost: "partner.site", landingPath: "/pricing", partnerCode: "kept" });
  });
});
