// One Set-Cookie value read against the request URL: every attribute rule, the prefixes, the
// Domain and IP-literal tests and the default path.
import { describe, expect, it } from "vitest";
import { defaultPath, parseSetCookie, requestPlace } from "./cookie";

const now = 1_700_000_000_000;
const parse = (header: string, url = "http://a.example.com/dir/page") => parseSetCookie(header, requestPlace(url)!, now);

describe("parseSetCookie", () => {
  it("takes defaults from the request", () => {
    expect(parse("sid=1")).toEqual({
      name: "sid",
      value: "1",
      domain: "a.example.com",
      hostOnly: true,
      path: "/dir",
      secure: false,
      httpOnly: false,
      creation: now,
      lastAccessed: now,
    });
  });

  it.each<[string, string, object | "session" | undefined]>([
    [" sid = 1 ; Path=/", "http://h/", { name: "sid", value: "1", path: "/" }],
    ['q="quoted value"', "http://h/", { name: "q", value: "quoted value" }],
    ["justvalue", "http://h/", { name: "", value: "justvalue" }],
    ["=v", "http://h/", { name: "", value: "v" }],
    ["n=", "http://h/", { name: "n", value: "" }],
    ["=", "http://h/", undefined],
    ["   ", "http://h/", undefined],
    ["a=b=c", "http://h/", { name: "a", value: "b=c" }],
    ["x=1; Domain=.Example.COM", "http://a.example.com/", { domain: "example.com", hostOnly: false }],
    ["x=1; Domain=a.example.com", "http://a.example.com/", { domain: "a.example.com", hostOnly: false }],
    ["x=1; Domain=", "http://a.example.com/", { domain: "a.example.com", hostOnly: true }],
    ["x=1; Domain=com", "http://a.example.com/", undefined],
    ["x=1; Domain=other.com", "http://a.example.com/", undefined],
    ["x=1; Domain=ample.com", "http://a.example.com/", undefined],
    ["x=1; Domain=localhost", "http://localhost:8080/", { domain: "localhost", hostOnly: false }],
    ["x=1; Domain=0.1", "http://127.0.0.1:9/", undefined],
    ["x=1; Domain=127.0.0.1", "http://127.0.0.1:9/", { domain: "127.0.0.1", hostOnly: false }],
    ["x=1; Domain=[::1]", "http://[::1]:9/", { domain: "::1", hostOnly: false }],
    ["x=1; Path=/a/b", "http://h/", { path: "/a/b" }],
    ["x=1; Path=relative", "http://h/x/y/z", { path: "/x/y" }],
    ["x=1; Path=", "http://h/x/y", { path: "/x" }],
    ["x=1; Secure; HttpOnly; SameSite=Lax", "https://h/", { secure: true, httpOnly: true, sameSite: "Lax" }],
    ["x=1; secure", "http://h/", undefined],
    ["x=1; Secure", "http://127.0.0.1:5/", { secure: true }],
    ["x=1; Secure", "http://localhost:5/", { secure: true }],
    ["x=1; Secure", "http://app.localhost:5/", { secure: true }],
    ["x=1; Secure", "http://[::1]:5/", { secure: true }],
    ["x=1; Secure", "http://127.0.0.2:5/", undefined],
    ["x=1; Max-Age=60", "http://h/", { expires: now + 60_000 }],
    ["x=1; Max-Age=0", "http://h/", { expires: 0 }],
    ["x=1; Max-Age=-5", "http://h/", { expires: 0 }],
    ["x=1; Max-Age=1e3", "http://h/", "session"],
    ["x=1; Max-Age=+5", "http://h/", "session"],
    ["x=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT", "http://h/", { expires: Date.UTC(2015, 9, 21, 7, 28) }],
    ["x=1; Expires=tomorrow", "http://h/", "session"],
    ["x=1; Expires=tomorrow; Expires=Wed, 21 Oct 2015 07:28:00 GMT", "http://h/", "session"],
    ["x=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT; Max-Age=10", "http://h/", { expires: now + 10_000 }],
    ["x=1; Max-Age=10; Expires=Wed, 21 Oct 2015 07:28:00 GMT", "http://h/", { expires: now + 10_000 }],
    ["__Secure-x=1", "https://h/", undefined],
    ["__Secure-x=1; Secure", "https://h/", { name: "__Secure-x" }],
    ["__Host-x=1; Secure; Path=/", "https://h/", { name: "__Host-x", hostOnly: true }],
    ["__Host-x=1; Secure; Path=/; Domain=h", "https://h/", undefined],
    ["__Host-x=1; Secure", "https://h/a/b", undefined],
    ["__Host-x=1; Path=/", "https://h/", undefined],
  ])("%j from %s", (header, url, expected) => {
    const cookie = parse(header, url);
    if (expected === undefined) expect(cookie).toBeUndefined();
    // A cookie without an expiry ends with the page.
    else if (expected === "session") expect(cookie && "expires" in cookie).toBe(false);
    else expect(cookie).toMatchObject(expected);
  });

  it.each([
    ["/a/b/c", "/a/b"],
    ["/a/", "/a"],
    ["/a", "/"],
    ["/", "/"],
    ["", "/"],
    ["noslash", "/"],
  ])("the default path of %j is %j", (path, expected) => {
    expect(defaultPath(path)).toBe(expected);
  });
});
