// The desktop's browser sign-in: PKCE encodings against RFC 7636's example, the start address,
// only the latest start counting, links taken once, early results held, and the web build's
// return path.
import { afterEach, describe, expect, it } from "vitest";
import {
  base64url,
  cancelDesktopSignIn,
  codeChallenge,
  listenForSignInResult,
  makeState,
  makeVerifier,
  offerSignInLink,
  rememberReturnPath,
  returnPathKey,
  startDesktopSignIn,
  takeReturnPath,
  takeSignInLink,
  useBrowserSignIn,
  type DesktopResult,
} from "./browserSignIn";

// RFC 7636, appendix B.
const rfcOctets = [
  116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186, 22, 212, 37, 77, 105, 214, 191, 240, 91, 88, 5, 88, 83,
  132, 141, 121,
];
const rfcVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
const rfcChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

/** A random source that hands out the given byte runs in order. */
function scripted(...runs: number[][]) {
  return (bytes: Uint8Array) => {
    const run = runs.shift();
    if (!run || run.length !== bytes.length) throw new Error(`unexpected request for ${bytes.length} bytes`);
    bytes.set(run);
    return bytes;
  };
}
const stateBytes = Array.from({ length: 16 }, (_, i) => i * 17);

afterEach(() => {
  cancelDesktopSignIn();
  sessionStorage.clear();
});

describe("PKCE encodings", () => {
  it("verifier and challenge of the RFC's example", async () => {
    const verifier = makeVerifier(scripted(rfcOctets));
    expect(verifier).toBe(rfcVerifier);
    expect(verifier).toHaveLength(43);
    expect(await codeChallenge(verifier)).toBe(rfcChallenge);
  });

  it("state: 16 bytes as 32 lower-case hex digits", () => {
    expect(makeState(scripted(stateBytes))).toBe("00112233445566778899aabbccddeeff");
    expect(makeState()).toMatch(/^[0-9a-f]{32}$/);
  });

  it.each([
    [[0xfb, 0xff], "-_8"],
    [[0xff], "_w"],
    [[], ""],
  ])("base64url(%j) = %j, unpadded", (bytes, text) => expect(base64url(new Uint8Array(bytes))).toBe(text));
});

async function start(runs: number[][] = [stateBytes, rfcOctets]) {
  const opened: string[] = [];
  const started = await startDesktopSignIn("https://id.example.test/start?provider=google", "Google", {
    random: scripted(...runs),
    open: async (url) => void opened.push(url),
  });
  return { opened, started };
}

const state = "00112233445566778899aabbccddeeff";

describe("desktop sign-in", () => {
  it("opens the start address with the hand-off path, the challenge and S256", async () => {
    const { opened, started } = await start();
    expect(started).toBe(true);
    const url = new URL(opened[0]);
    expect(url.searchParams.get("provider")).toBe("google");
    expect(url.searchParams.get("redirect")).toBe(`/auth/desktop-handoff?state=${state}`);
    expect(url.searchParams.get("code_challenge")).toBe(rfcChallenge);
    expect(url.searchParams.get("code_challenge_method")).toBe("S256");
    expect(useBrowserSignIn.getState().running).toEqual({ state, verifier: rfcVerifier, label: "Google" });
  });

  it("a newer start makes the older one return without opening the browser", async () => {
    const opened: string[] = [];
    const open = async (url: string) => void opened.push(url);
    const other = Array.from({ length: 16 }, () => 1);
    const first = startDesktopSignIn("https://id.example.test/a", "A", { random: scripted(stateBytes, rfcOctets), open });
    const second = startDesktopSignIn("https://id.example.test/b", "B", { random: scripted(other, rfcOctets), open });
    expect(await first).toBe(false);
    expect(await second).toBe(true);
    expect(opened).toHaveLength(1);
    expect(opened[0]).toMatch(/^https:\/\/id\.example\.test\/b/);
    expect(takeSignInLink(`quelvar://auth/callback?state=${state}&code=c1`)).toBe(false);
  });

  it("takes the link of this sign-in once, with the verifier; others are not taken but never routed", async () => {
    const seen: DesktopResult[] = [];
    const stop = listenForSignInResult((result) => seen.push(result));
    await start();
    expect(offerSignInLink("quelvar://auth/callback?state=0000&code=c1")).toBe(true);
    expect(seen).toEqual([]);
    expect(offerSignInLink(`QUELVAR://AUTH/CALLBACK?state=${state}&code=c1&organization=o1`)).toBe(true);
    expect(seen).toEqual([{ code: "c1", codeVerifier: rfcVerifier, organization: "o1", error: "", provider: "" }]);
    // The second delivery of the same link finds no running sign-in.
    expect(takeSignInLink(`quelvar://auth/callback?state=${state}&code=c1`)).toBe(false);
    expect(seen).toHaveLength(1);
    expect(offerSignInLink("quelvar://workspaces/w1")).toBe(false);
    stop();
  });

  it("a link without code and error is missing_code; an error keeps its provider", async () => {
    const seen: DesktopResult[] = [];
    const stop = listenForSignInResult((result) => seen.push(result));
    await start();
    takeSignInLink(`quelvar://auth/callback?state=${state}`);
    await start();
    takeSignInLink(`quelvar://auth/callback?state=${state}&error=sso_disabled&provider=sso`);
    expect(seen.map((r) => [r.error, r.provider])).toEqual([
      ["missing_code", ""],
      ["sso_disabled", "sso"],
    ]);
    stop();
  });

  it("a result that arrives before the listener is handed over when it registers", async () => {
    await start();
    expect(takeSignInLink(`quelvar://auth/callback?state=${state}&code=early`)).toBe(true);
    const seen: DesktopResult[] = [];
    const stop = listenForSignInResult((result) => seen.push(result));
    expect(seen.map((r) => r.code)).toEqual(["early"]);
    stop();
    const again: DesktopResult[] = [];
    listenForSignInResult((result) => again.push(result))();
    expect(again).toEqual([]);
  });

  it.each(["javascript:alert(1)", "file:///etc/passwd", "not a url"])("a start address %j opens nothing", async (address) => {
    const opened: string[] = [];
    expect(await startDesktopSignIn(address, "X", { open: async (url) => void opened.push(url) })).toBe(false);
    expect(opened).toEqual([]);
    expect(useBrowserSignIn.getState().running).toBeNull();
  });

  it("Cancel forgets the state: the link is no longer taken", async () => {
    await start();
    cancelDesktopSignIn();
    expect(useBrowserSignIn.getState().running).toBeNull();
    expect(takeSignInLink(`quelvar://auth/callback?state=${state}&code=c1`)).toBe(false);
  });
});

describe("return path", () => {
  it("keeps a valid path once, else the redirect value, else /", () => {
    expect(rememberReturnPath("/requests/r1?tab=docs#x")).toBe("/requests/r1?tab=docs#x");
    expect(takeReturnPath("?redirect=/other")).toBe("/requests/r1?tab=docs#x");
    expect(sessionStorage.getItem(returnPathKey)).toBeNull();
    expect(takeReturnPath("?redirect=/other")).toBe("/other");
    expect(takeReturnPath("?redirect=//evil.example")).toBe("/");
    expect(rememberReturnPath("/")).toBeNull();
    expect(rememberReturnPath("//evil.example")).toBeNull();
    expect(sessionStorage.getItem(returnPathKey)).toBeNull();
  });
});
