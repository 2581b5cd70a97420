// The Cookies tab's Set-Cookie reading: names, values, attributes, session cookies, and lines
// without a name skipped.
import { describe, expect, it } from "vitest";
import { responseCookies } from "./cookies";
import { rowsInView } from "./EventsView";

describe("responseCookies", () => {
  it("reads each Set-Cookie line, any case, and skips malformed ones", () => {
    const cookies = responseCookies([
      { name: "Set-Cookie", value: "sid=1; Path=/" },
      { name: "set-cookie", value: "theme=dark; Max-Age=60; HttpOnly; Secure" },
      { name: "set-cookie", value: "exp=a=b; Expires=Wed, 21 Oct 2037 07:28:00 GMT" },
      { name: "Set-Cookie", value: "=nameless" },
      { name: "Set-Cookie", value: "no pair here" },
      { name: "Content-Type", value: "a=b" },
    ]);
    expect(cookies).toEqual([
      { name: "sid", value: "1", attributes: [{ name: "Path", value: "/" }], session: true },
      {
        name: "theme",
        value: "dark",
        attributes: [
          { name: "Max-Age", value: "60" },
          { name: "HttpOnly", value: "" },
          { name: "Secure", value: "" },
        ],
        session: false,
      },
      { name: "exp", value: "a=b", attributes: [{ name: "Expires", value: "Wed, 21 Oct 2037 07:28:00 GMT" }], session: false },
    ]);
  });
});

describe("the event list's window", () => {
  it("renders only the rows around what is in view", () => {
    expect(rowsInView(50_000, 0)).toEqual({ first: 0, last: 18 });
    const middle = rowsInView(50_000, 28 * 25_000);
    expect(middle.first).toBe(25_000 - 8);
    expect(middle.last - middle.first).toBeLessThan(40);
    expect(rowsInView(3, 0)).toEqual({ first: 0, last: 3 });
  });
});
