// The Digest answer against RFC 7616's own examples, and the exchange's choices: which challenge
// is answered, which is not, and that there is never a third attempt.
import { describe, expect, it } from "vitest";
import type { SendInput, SendResult } from "../roads/types";
import { digestAuthorization, digestExchange, usableDigestChallenge } from "./digest";

const rfc = {
  challenge: (algorithm: string) =>
    `Digest realm="http-auth@example.org", qop="auth, auth-int", algorithm=${algorithm}, nonce="7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v", opaque="FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS"`,
  cnonce: "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ",
  request: { method: "GET", url: "http://www.example.org/dir/index.html", body: new Uint8Array() },
  credentials: { username: "Mufasa", password: "Circle of Life" },
};
const header = (value: string) => [{ name: "WWW-Authenticate", value }];

describe("digestAuthorization", () => {
  it.each([
    ["MD5", "8ca523f5e9506fed4657c9700eebdbec"],
    ["SHA-256", "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"],
  ])("RFC 7616 3.9.1 with %s", async (algorithm, response) => {
    const usable = usableDigestChallenge(header(rfc.challenge(algorithm)))!;
    expect(await digestAuthorization(usable, rfc.request, rfc.credentials, rfc.cnonce)).toBe(
      `Digest username="Mufasa", realm="http-auth@example.org", nonce="7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v", ` +
        `uri="/dir/index.html", algorithm=${algorithm}, response="${response}", opaque="FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS", ` +
        `qop=auth, nc=00000001, cnonce="${rfc.cnonce}"`,
    );
  });

  it("quotes with escapes, writes -sess in lower case, and names userhash", async () => {
    const usable = usableDigestChallenge(header('Digest realm="r\\"1", nonce="n", algorithm=md5-sess, userhash=TRUE'))!;
    const value = await digestAuthorization(usable, { ...rfc.request, url: "http://h/" }, { username: 'a"b\\', password: "p" }, "c");
    expect(value).toMatch(/^Digest username="[0-9a-f]{32}", realm="r\\"1", nonce="n", uri="\/", algorithm=MD5-sess, response="[0-9a-f]{32}", userhash=true$/);
  });
});

describe("usableDigestChallenge", () => {
  const chosen = (...values: string[]) => {
    const usable = usableDigestChallenge(values.map((value) => ({ name: "www-authenticate", value })));
    return usable && { nonce: usable.challenge.params.get("nonce"), algorithm: usable.algorithm, qop: usable.qop };
  };

  it.each([
    [['Digest nonce="1", qop="auth-int,auth"'], { nonce: "1", algorithm: "MD5", qop: "auth" }],
    [['Digest nonce="1", qop="auth-int"'], { nonce: "1", algorithm: "MD5", qop: "auth-int" }],
    [['Digest nonce="1"'], { nonce: "1", algorithm: "MD5", qop: "" }],
    [['Digest nonce="1", qop="auth-conf"'], undefined],
    [['Digest nonce="1", qop="auth-conf"', 'Digest nonce="2", algorithm=SHA-256-sess, qop=auth'], { nonce: "2", algorithm: "SHA-256-SESS", qop: "auth" }],
    [['Digest nonce="1", algorithm=SHA-512-256, Digest nonce="2", algorithm=SHA-256'], { nonce: "2", algorithm: "SHA-256", qop: "" }],
    [['Digest realm="no nonce"', 'Basic realm="x"'], undefined],
    [['Basic realm="x", Digest nonce="3"'], { nonce: "3", algorithm: "MD5", qop: "" }],
  ])("%j chooses %j", (values, expected) => {
    expect(chosen(...values)).toEqual(expected);
  });
});

describe("digestExchange", () => {
  const answer = (statusCode: number, headers: SendResult["headers"] = [], durationMs = 10): SendResult => ({
    body: new Uint8Array(),
    durationMs,
    headers,
    status: String(statusCode),
    statusCode,
    truncated: false,
    sentVia: "local",
  });
  const input: SendInput = {
    method: "post",
    url: "http://127.0.0.1/p?q=1",
    headers: [{ name: "authorization", value: "Bearer stale" }, { name: "X-A", value: "1" }],
    body: new Uint8Array(),
    timeoutMs: 0,
    disableRedirects: false,
    skipTlsVerification: false,
  };

  function scripted(...answers: SendResult[]) {
    const sent: SendInput[] = [];
    return { sent, sender: async (i: SendInput) => (sent.push(i), answers[sent.length - 1] ?? answer(500)) };
  }

  it("answers one challenge in a second attempt and adds the durations", async () => {
    const { sent, sender } = scripted(answer(401, header('Digest realm="r", nonce="n", qop=auth'), 7), answer(401, [], 5));
    const result = await digestExchange(sender, { username: "u", password: "p" }, { cnonce: () => "c0" })(input);
    expect(result.statusCode).toBe(401);
    expect(result.durationMs).toBe(12);
    expect(sent).toHaveLength(2);
    expect(sent[0].headers).toEqual([{ name: "X-A", value: "1" }]);
    expect(sent[1].headers[0]).toEqual({ name: "X-A", value: "1" });
    expect(sent[1].headers[1].value).toMatch(/^Digest username="u", realm="r", nonce="n", uri="\/p\?q=1", algorithm=MD5, response="[0-9a-f]{32}", qop=auth, nc=00000001, cnonce="c0"$/);
  });

  it.each([
    ["a status other than 401", answer(200)],
    ["a 401 without a usable challenge", answer(401, header('Digest nonce="n", qop="auth-conf"'))],
    ["a 401 that asks for Basic", answer(401, header('Basic realm="x"')) ],
  ])("%s is the answer after one request", async (_, first) => {
    const { sent, sender } = scripted(first);
    expect(await digestExchange(sender, { username: "u", password: "p" })(input)).toBe(first);
    expect(sent).toHaveLength(1);
  });

  it("makes a fresh 32-hex-digit cnonce when none is given", async () => {
    const { sent, sender } = scripted(answer(401, header('Digest nonce="n", qop=auth')), answer(200));
    await digestExchange(sender, { username: "u", password: "p" })(input);
    expect(sent[1].headers[1].value).toMatch(/cnonce="[0-9a-f]{32}"$/);
  });
});
