// The editor's send: the workspace's switch decides between the road's own redirect following and
// the jar's follower; Digest credentials wrap the road before either.
import { afterEach, describe, expect, it } from "vitest";
import type { SendInput, SendResult } from "../roads/types";
import { cookieAwareSend } from "./send";
import { clearAllJars, setCookieJarEnabled, workspaceJar } from "./workspace";

afterEach(() => {
  clearAllJars();
  localStorage.clear();
});

const answer = (statusCode: number, headers: SendResult["headers"] = []): SendResult => ({
  body: new Uint8Array(),
  durationMs: 1,
  headers,
  status: String(statusCode),
  statusCode,
  truncated: false,
  sentVia: "local",
});
const input: SendInput = {
  method: "GET",
  url: "http://h.test/login",
  headers: [{ name: "Cookie", value: "mine=1" }],
  body: new Uint8Array(),
  timeoutMs: 0,
  disableRedirects: false,
  skipTlsVerification: false,
};

function scripted(...answers: SendResult[]) {
  const sent: SendInput[] = [];
  return { sent, sender: async (i: SendInput) => (sent.push(i), answers[sent.length - 1] ?? answer(200)) };
}

describe("cookieAwareSend", () => {
  it("with the jar on, follows through the jar with redirects disabled at the road", async () => {
    workspaceJar("w").storeResponse("http://h.test/", ["theme=dark"], Date.now());
    const { sent, sender } = scripted(answer(302, [{ name: "Location", value: "/home" }, { name: "Set-Cookie", value: "sid=1" }]));
    const { result, sentHeaders } = await cookieAwareSend("w", input, sender);
    expect(result.statusCode).toBe(200);
    expect(sent.map((s) => [s.url, s.disableRedirects, s.headers.find((h) => h.name === "Cookie")?.value])).toEqual([
      ["http://h.test/login", true, "mine=1; theme=dark"],
      ["http://h.test/home", true, "theme=dark; sid=1"],
    ]);
    expect(sentHeaders).toEqual([{ name: "Cookie", value: "mine=1; theme=dark" }]);
  });

  it("with the jar off, the input goes to the road as it is and nothing is stored", async () => {
    setCookieJarEnabled("w", false);
    workspaceJar("w").storeResponse("http://h.test/", ["theme=dark"], Date.now());
    const { sent, sender } = scripted(answer(200, [{ name: "Set-Cookie", value: "sid=1" }]));
    const { sentHeaders } = await cookieAwareSend("w", input, sender);
    expect(sent).toEqual([input]);
    expect(sentHeaders).toBe(input.headers);
    expect(workspaceJar("w").list().map((c) => c.name)).toEqual(["theme"]);
  });

  it("Digest credentials answer a challenge on a hop", async () => {
    const { sent, sender } = scripted(answer(401, [{ name: "WWW-Authenticate", value: 'Digest realm="r", nonce="n"' }]), answer(200));
    const { result } = await cookieAwareSend("w", input, sender, { digest: { username: "u", password: "p" } });
    expect(result.statusCode).toBe(200);
    expect(sent[1].headers.find((h) => h.name === "Authorization")?.value).toMatch(/^Digest username="u"/);
  });
});
