// The redirect follower against a scripted road: the hop-0 cookie merge, every redirect status
// against GET, HEAD, POST and "post", what a changed method or origin drops, the limit of 20, and
// what the caller gets back. The real roads are driven in the window and browser tests.
import { describe, expect, it } from "vitest";
import type { Header, SendInput, SendResult, StreamOptions } from "../roads/types";
import { mergeCookies, redirectFollower } from "./follower";
import { CookieJar } from "./jar";

const t0 = 1_700_000_000_000;
const now = () => t0;

function answer(statusCode: number, headers: Header[] = [], durationMs = 10): SendResult {
  return { body: new Uint8Array(), durationMs, headers, status: String(statusCode), statusCode, truncated: false, sentVia: "local" };
}

/** A road that answers by URL path: a function of the hop's input and how many hops came before. */
function road(answers: Record<string, (input: SendInput, n: number) => SendResult>) {
  const sent: Array<SendInput & { stream?: StreamOptions }> = [];
  const sender = async (input: SendInput, stream?: StreamOptions) => {
    sent.push({ ...input, stream });
    const path = new URL(input.url).pathname;
    return (answers[path] ?? (() => answer(200)))(input, sent.length - 1);
  };
  return { sent, sender };
}

const input = (patch: Partial<SendInput> = {}): SendInput => ({
  method: "GET",
  url: "http://a.test/start",
  headers: [],
  body: new Uint8Array(),
  timeoutMs: 0,
  disableRedirects: false,
  skipTlsVerification: false,
  ...patch,
});
const to = (status: number, location: string, more: Header[] = []) => () => answer(status, [{ name: "Location", value: location }, ...more]);

describe("mergeCookies", () => {
  it.each<[Header[], Array<[string, string]>, string | undefined]>([
    [[], [["sid", "1"], ["theme", "dark"]], "sid=1; theme=dark"],
    [[{ name: "Cookie", value: "sid=mine" }], [["sid", "1"], ["theme", "dark"]], "sid=mine; theme=dark"],
    [[{ name: "cookie", value: "a=1" }, { name: "COOKIE", value: "b=2; sid=x" }], [["sid", "1"]], "a=1; b=2; sid=x"],
    [[{ name: "Cookie", value: " " }], [], undefined],
    [[], [], undefined],
  ])("%j with the jar's %j", (headers, pairs, cookie) => {
    const merged = mergeCookies([{ name: "X", value: "1" }, ...headers], pairs.map(([name, value]) => ({ name, value })));
    expect(merged.filter((h) => h.name.toLowerCase() === "cookie")).toEqual(cookie === undefined ? [] : [{ name: "Cookie", value: cookie }]);
    expect(merged[0]).toEqual({ name: "X", value: "1" });
  });
});

describe("redirectFollower", () => {
  const methods = ["GET", "HEAD", "POST", "post", "PUT"];
  const expected: Record<number, string[]> = {
    301: ["GET", "HEAD", "GET", "GET", "PUT"],
    302: ["GET", "HEAD", "GET", "GET", "PUT"],
    303: ["GET", "HEAD", "GET", "GET", "GET"],
    307: ["GET", "HEAD", "POST", "post", "PUT"],
    308: ["GET", "HEAD", "POST", "post", "PUT"],
  };
  for (const [status, next] of Object.entries(expected)) {
    it.each(methods.map((m, i) => [m, next[i]]))(`${status} after %s continues as %s`, async (method, nextMethod) => {
      const { sent, sender } = road({ "/start": to(Number(status), "/next") });
      const headers = [
        { name: "Content-Type", value: "text/plain" },
        { name: "content-length", value: "3" },
        { name: "X-Keep", value: "1" },
      ];
      await redirectFollower(sender, new CookieJar(), { now })(input({ method, headers, body: new TextEncoder().encode("abc") }));
      expect(sent.map((s) => s.method)).toEqual([method, nextMethod]);
      const changed = nextMethod.toUpperCase() !== method.toUpperCase();
      expect(sent[1].headers.map((h) => h.name)).toEqual(changed ? ["X-Keep"] : headers.map((h) => h.name));
      expect(sent[1].body.length).toBe(changed ? 0 : 3);
    });
  }

  it("sends every hop with redirects disabled, adds the durations and keeps the last answer", async () => {
    const { sent, sender } = road({ "/start": () => answer(302, [{ name: "location", value: "http://a.test/end" }], 7), "/end": () => answer(200, [], 5) });
    const { result } = await redirectFollower(sender, new CookieJar(), { now })(input());
    expect(sent.map((s) => [s.url, s.disableRedirects])).toEqual([
      ["http://a.test/start", true],
      ["http://a.test/end", true],
    ]);
    expect([result.statusCode, result.durationMs]).toEqual([200, 12]);
  });

  it("stores every hop's cookies and sends them on the next hops; the user's only on the first", async () => {
    const { sent, sender } = road({
      "/start": to(302, "/mid", [{ name: "Set-Cookie", value: "sid=1; Path=/" }, { name: "set-cookie", value: "x=1; Path=/start" }]),
      "/mid": to(307, "/end", [{ name: "Set-Cookie", value: "step=2; Path=/" }]),
    });
    const jar = new CookieJar();
    const { sentHeaders } = await redirectFollower(sender, jar, { now })(input({ headers: [{ name: "Cookie", value: "mine=1" }] }));
    expect(sent.map((s) => s.headers.filter((h) => h.name === "Cookie").map((h) => h.value))).toEqual([["mine=1"], ["sid=1"], ["sid=1; step=2"]]);
    expect(sentHeaders).toEqual([{ name: "Cookie", value: "mine=1" }]);
    expect(jar.list().map((c) => c.name)).toEqual(["sid", "x", "step"]);
  });

  it("drops Authorization across origins and keeps the other headers", async () => {
    const { sent, sender } = road({ "/start": to(302, "http://localhost:9/echo") });
    const headers = [
      { name: "Authorization", value: "Bearer x" },
      { name: "proxy-authorization", value: "Basic y" },
      { name: "X-Trace", value: "1" },
    ];
    await redirectFollower(sender, new CookieJar(), { now })(input({ headers }));
    expect(sent[1].url).toBe("http://localhost:9/echo");
    expect(sent[1].headers).toEqual([{ name: "X-Trace", value: "1" }]);
    const same = road({ "/start": to(302, "/other") });
    await redirectFollower(same.sender, new CookieJar(), { now })(input({ headers }));
    expect(same.sent[1].headers).toEqual(headers);
  });

  it.each([
    [20, "ok"],
    [21, "Stopped after 20 redirects."],
  ])("%i redirects in a row: %s", async (count, outcome) => {
    const { sent, sender } = road({ "/start": (_, n) => (n < count ? to(302, "/start")() : answer(200)) });
    const follow = redirectFollower(sender, new CookieJar(), { now })(input());
    if (outcome === "ok") expect((await follow).result.statusCode).toBe(200);
    else await expect(follow).rejects.toThrow(outcome);
    expect(sent).toHaveLength(21);
  });

  it("the hook makes the too-many-redirects error", async () => {
    const { sender } = road({ "/start": to(302, "/start") });
    const error = Object.assign(new Error("Stopped after 20 redirects."), { code: "unreachable" });
    await expect(redirectFollower(sender, new CookieJar(), { now, tooManyRedirects: () => error })(input())).rejects.toBe(error);
  });

  it.each([
    ["a location that does not resolve", to(302, "http://[bad")],
    ["a redirect status without a location", () => answer(301)],
    ["a 304", to(304, "/elsewhere")],
  ])("%s ends the chain with that answer", async (_, first) => {
    const { sent, sender } = road({ "/start": first });
    const { result } = await redirectFollower(sender, new CookieJar(), { now })(input());
    expect(sent).toHaveLength(1);
    expect(result.statusCode).toBe(first().statusCode);
  });

  it("with redirects disabled gives the redirect itself, its cookies stored", async () => {
    const { sent, sender } = road({ "/start": to(302, "/next", [{ name: "Set-Cookie", value: "a=1" }]) });
    const jar = new CookieJar();
    const { result } = await redirectFollower(sender, jar, { now })(input({ disableRedirects: true }));
    expect(result.statusCode).toBe(302);
    expect(sent).toHaveLength(1);
    expect(jar.list()).toHaveLength(1);
  });

  it("hands the stream options to every hop", async () => {
    const { sent, sender } = road({ "/start": to(302, "/events") });
    const stream = { signal: new AbortController().signal, onEvents: () => {} };
    await redirectFollower(sender, new CookieJar(), { now })(input(), stream);
    expect(sent.map((s) => s.stream)).toEqual([stream, stream]);
  });
});
