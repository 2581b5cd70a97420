// The jar with an injected clock: storing (replacement, deletion, the limits), choosing (paths,
// host-only against domain cookies, Secure, order, last access), one notice per change, and the
// operations the scripts and the cookie view use.
import { describe, expect, it } from "vitest";
import { CookieJar } from "./jar";
import { groupedCookies } from "./listing";

const t0 = 1_700_000_000_000;

function jarWith(url: string, ...headers: string[]) {
  const jar = new CookieJar();
  jar.storeResponse(url, headers, t0);
  return jar;
}

describe("storing", () => {
  it("a replacement keeps its creation time and moves to the end", () => {
    const jar = jarWith("http://h/", "a=1", "b=1");
    jar.storeResponse("http://h/", ["a=2"], t0 + 5);
    expect(jar.list().map((c) => [c.name, c.value, c.creation, c.lastAccessed])).toEqual([
      ["b", "1", t0, t0],
      ["a", "2", t0, t0 + 5],
    ]);
  });

  it.each(["sid=; Max-Age=0", "sid=x; Expires=Thu, 01 Jan 1970 00:00:00 GMT", "sid=; Max-Age=-1"])("%j removes the cookie and stores nothing", (header) => {
    const jar = jarWith("http://h/", "sid=1; Path=/", "other=1; Path=/");
    let notices = 0;
    jar.subscribe(() => (notices += 1));
    expect(jar.storeResponse("http://h/x", [header + "; Path=/"], t0 + 1)).toBe(true);
    expect(jar.list().map((c) => c.name)).toEqual(["other"]);
    expect(notices).toBe(1);
  });

  it("an expired cookie for a slot that holds none changes nothing and tells no one", () => {
    const jar = new CookieJar();
    let notices = 0;
    jar.subscribe(() => (notices += 1));
    expect(jar.storeResponse("http://h/", ["gone=; Max-Age=0", "=", "x=1; Domain=com"], t0)).toBe(false);
    expect(notices).toBe(0);
  });

  it("a response that sets several cookies tells its listeners once", () => {
    const jar = new CookieJar();
    let notices = 0;
    jar.subscribe(() => (notices += 1));
    jar.storeResponse("http://h/", ["a=1", "b=2", "c=3; Expires=Wed, 21 Oct 2015 07:28:00 GMT, d=4"], t0);
    expect(notices).toBe(1);
    expect(jar.list().map((c) => c.name)).toEqual(["a", "b"]);
  });

  it("the 181st cookie of a domain pushes out that domain's earliest", () => {
    const jar = jarWith("http://other/", "keep=1");
    jar.storeResponse("http://h/", Array.from({ length: 181 }, (_, i) => `c${i}=1`), t0);
    const names = jar.list("h").map((c) => c.name);
    expect(names).toHaveLength(180);
    expect(names[0]).toBe("c1");
    expect(jar.list("other")).toHaveLength(1);
  });

  it("the 3,001st cookie in all pushes out the earliest of the jar", () => {
    const jar = new CookieJar();
    for (let d = 0; d < 20; d += 1) jar.storeResponse(`http://d${d}.test/`, Array.from({ length: 150 }, (_, i) => `c${i}=1`), t0);
    expect(jar.list()).toHaveLength(3000);
    jar.storeResponse("http://last.test/", ["n=1"], t0);
    const all = jar.list();
    expect(all).toHaveLength(3000);
    expect([all[0].domain, all[0].name]).toEqual(["d0.test", "c1"]);
    expect(all.at(-1)?.domain).toBe("last.test");
  });
});

describe("choosing", () => {
  it.each([
    ["/a", true],
    ["/a/", true],
    ["/ab", false],
    ["/a/b", true],
    ["/a/b/", false],
    ["/a/bc", false],
    ["/", true],
  ])("a cookie with path %j goes to /a/b: %j", (path, sent) => {
    const jar = jarWith("http://h/", `x=1; Path=${path}`);
    expect(jar.headerFor("http://h/a/b", t0)).toBe(sent ? "x=1" : "");
  });

  it("host-only cookies go to their host only; domain cookies to subdomains too", () => {
    const jar = jarWith("http://example.com/", "host=1", "dom=1; Domain=example.com");
    expect(jar.headerFor("http://example.com/", t0)).toBe("host=1; dom=1");
    expect(jar.headerFor("http://api.example.com/", t0)).toBe("dom=1");
    expect(jar.headerFor("http://badexample.com/", t0)).toBe("");
    const ip = jarWith("http://127.0.0.1/", "ip=1; Domain=127.0.0.1");
    expect(ip.headerFor("http://127.0.0.1:8080/", t0)).toBe("ip=1");
    expect(ip.headerFor("http://127.0.0.2/", t0)).toBe("");
  });

  it("Secure cookies go over https and to loopback hosts only", () => {
    const jar = jarWith("https://h.test/", "s=1; Secure", "p=1");
    expect(jar.headerFor("https://h.test/", t0)).toBe("s=1; p=1");
    expect(jar.headerFor("http://h.test/", t0)).toBe("p=1");
    const local = jarWith("http://127.0.0.1:4000/", "s=1; Secure");
    expect(local.headerFor("http://127.0.0.1:4000/", t0)).toBe("s=1");
  });

  it("longer paths go first, then earlier creation; a replaced cookie keeps its place by creation", () => {
    const jar = jarWith("http://h/", "a=1; Path=/", "b=1; Path=/x/y", "c=1; Path=/x");
    jar.storeResponse("http://h/", ["d=1; Path=/"], t0 + 1);
    jar.storeResponse("http://h/", ["a=2; Path=/"], t0 + 2);
    expect(jar.headerFor("http://h/x/y/z", t0 + 3)).toBe("b=1; c=1; a=2; d=1");
  });

  it("expired cookies are removed on the way, and those sent get their last access", () => {
    const jar = jarWith("http://h/", "short=1; Max-Age=1", "long=1; Max-Age=100");
    let notices = 0;
    jar.subscribe(() => (notices += 1));
    expect(jar.cookiesFor("http://h/", t0 + 1000).map((c) => [c.name, c.lastAccessed])).toEqual([["long", t0 + 1000]]);
    expect(jar.list().map((c) => [c.name, c.lastAccessed])).toEqual([["long", t0 + 1000]]);
    expect(notices).toBe(1);
  });
});

describe("operations", () => {
  it("set and get as the scripts use them, under the same rules as a server", () => {
    const jar = new CookieJar();
    expect(jar.set("https://api.example.com/v1/x", "t", "abc", { path: "/", secure: true, expires: t0 + 10_000 }, t0)).toBe(true);
    expect(jar.get("https://api.example.com/other", "t", t0)).toBe("abc");
    expect(jar.get("https://api.example.com/other", "t", t0 + 10_000)).toBeUndefined();
    expect(jar.set("http://api.example.com/", "x", "1", { domain: "com" }, t0)).toBe(false);
    expect(jar.set("http://api.example.com/", "x", "1", { secure: true }, t0)).toBe(false);
    expect(jar.list()).toEqual([]);
  });

  it("clear by URL and name, remove, clear domain, each counting what went", () => {
    const jar = jarWith("http://a.example.com/", "x=1; Path=/", "y=1; Path=/", "z=1; Domain=example.com; Path=/");
    jar.storeResponse("http://example.com/", ["root=1"], t0);
    jar.storeResponse("http://other.test/", ["o=1"], t0);
    expect(jar.clear("http://a.example.com/", "x")).toBe(1);
    expect(jar.remove("y", "A.example.com", "/")).toBe(true);
    expect(jar.remove("y", "a.example.com", "/")).toBe(false);
    expect(jar.clearDomain("example.com")).toBe(2);
    expect(jar.list().map((c) => c.name)).toEqual(["o"]);
    expect(jar.clear()).toBe(1);
    expect(jar.clear("not a url")).toBe(0);
  });

  it("serialises full records, optionally only those with an expiry", () => {
    const jar = jarWith("http://h/", "session=1", "kept=1; Max-Age=60");
    expect(jar.serialise()).toEqual({ version: 1, cookies: jar.list() });
    expect(jar.serialise(true)).toEqual({
      version: 1,
      cookies: [{ name: "kept", value: "1", domain: "h", hostOnly: true, path: "/", secure: false, httpOnly: false, expires: t0 + 60_000, creation: t0, lastAccessed: t0 }],
    });
  });

  it("lists groups by domain, then name, then path", () => {
    const jar = jarWith("http://b.test/", "z=1; Path=/", "a=1; Path=/x", "a=1; Path=/");
    jar.storeResponse("http://a.test/", ["m=1"], t0);
    expect(groupedCookies(jar).map((g) => [g.domain, g.cookies.map((c) => `${c.name}${c.path}`)])).toEqual([
      ["a.test", ["m/"]],
      ["b.test", ["a/", "a/x", "z/"]],
    ]);
  });
});
