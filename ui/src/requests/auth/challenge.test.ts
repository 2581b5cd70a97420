// WWW-Authenticate values with several challenges, quoted commas and escapes, and token68.
import { describe, expect, it } from "vitest";
import { parseChallenges } from "./challenge";

const shape = (value: string) => parseChallenges(value).map((c) => [c.scheme, Object.fromEntries(c.params)]);

describe("parseChallenges", () => {
  it.each([
    ["NTLM", [["ntlm", {}]]],
    ['Basic realm="x"', [["basic", { realm: "x" }]]],
    ['NTLM, Basic realm="x"', [["ntlm", {}], ["basic", { realm: "x" }]]],
    [
      'Digest realm="a, b", qop="auth,auth-int", nonce=abc, Basic realm=y',
      [["digest", { realm: "a, b", qop: "auth,auth-int", nonce: "abc" }], ["basic", { realm: "y" }]],
    ],
    ['Digest REALM="say \\"hi\\" \\\\ ok", Nonce="n"', [["digest", { realm: 'say "hi" \\ ok', nonce: "n" }]]],
    ["Negotiate YWJj==, Basic realm=z", [["negotiate", {}], ["basic", { realm: "z" }]]],
    ["Bearer, , DIGEST nonce = \"n\" , algorithm = SHA-256", [["bearer", {}], ["digest", { nonce: "n", algorithm: "SHA-256" }]]],
    ['Digest nonce="n", nonce="second"', [["digest", { nonce: "n" }]]],
    ["", []],
    [" , ,", []],
    ['Digest realm="unterminated', [["digest", { realm: "unterminated" }]]],
  ])("%j", (value, expected) => {
    expect(shape(value)).toEqual(expected);
  });
});
