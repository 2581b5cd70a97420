// The RFC 6265 cookie-date algorithm: the three classic forms, the year rules and bad dates.
import { describe, expect, it } from "vitest";
import { parseCookieDate } from "./date";

const utc = (y: number, mo: number, d: number, h = 0, mi = 0, s = 0) => Date.UTC(y, mo - 1, d, h, mi, s);

describe("parseCookieDate", () => {
  it.each([
    ["Sun, 06 Nov 1994 08:49:37 GMT", utc(1994, 11, 6, 8, 49, 37)],
    ["Sunday, 06-Nov-94 08:49:37 GMT", utc(1994, 11, 6, 8, 49, 37)],
    ["Sun Nov  6 08:49:37 1994", utc(1994, 11, 6, 8, 49, 37)],
    ["Wed, 21 Oct 2015 07:28:00 GMT", utc(2015, 10, 21, 7, 28)],
    ["21 october 15 7:28:0", utc(2015, 10, 21, 7, 28)],
    ["Thu, 01-Jan-70 00:00:01 GMT", utc(1970, 1, 1, 0, 0, 1)],
    ["Fri, 31 Dec 1999 23:59:59 +0100", utc(1999, 12, 31, 23, 59, 59)],
    ["Mon, 29 Feb 2016 12:00:00 GMT", utc(2016, 2, 29, 12)],
  ])("%j", (text, at) => {
    expect(parseCookieDate(text)).toBe(at);
  });

  it.each([
    "tomorrow",
    "",
    "Sun, 06 Nov 1994",
    "06 Nov 1994 24:00:00",
    "06 Nov 1994 08:60:00",
    "32 Nov 1994 08:00:00",
    "00 Nov 1994 08:00:00",
    "06 Nov 1600 08:00:00",
    "30 Feb 2016 08:00:00",
    "06 Nob 1994 08:00:00",
    "06 Nov 19945 08:00:00",
  ])("%j is no date", (text) => {
    expect(parseCookieDate(text)).toBeUndefined();
  });
});
