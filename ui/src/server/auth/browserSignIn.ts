// Sign-in in a browser window: the return path kept across it, the web build's round trip, and
// the desktop build's hand-off to the system browser with PKCE, whose result comes back as a
// "quelvar://auth/callback" link. The running sign-in and an early result outlive the screen.
import { create } from "zustand";
import { openExternal } from "../../host/services";
import { readStored, removeStored, writeStored } from "../storage";
import { validReturnPath } from "./rules";
import { codeChallenge, hexOf, makeVerifier, systemRandom, type Random } from "./pkce";

export const returnPathKey = "quelvar.authReturnPath";
export const callbackPath = "/auth/oauth/callback";
const signInLinkPrefix = "quelvar://auth/callback";

export { base64url, codeChallenge, hexOf, makeVerifier } from "./pkce";

export function makeState(random: Random = systemRandom): string {
  return hexOf(random(new Uint8Array(16)));
}

export function currentAppPath(): string {
  return `${location.pathname}${location.search}${location.hash}`;
}

export function rememberReturnPath(path: string = currentAppPath()): string | null {
  const valid = validReturnPath(path);
  if (valid !== null && valid !== "/") {
    writeStored(returnPathKey, valid, "sessionStorage");
    return valid;
  }
  return null;
}

/** Where to go after a browser sign-in: the stored path (taken once), else "redirect", else "/". */
export function takeReturnPath(search: string = location.search): string {
  const stored = readStored(returnPathKey, "sessionStorage");
  removeStored(returnPathKey, "sessionStorage");
  return validReturnPath(stored) ?? validReturnPath(new URLSearchParams(search).get("redirect")) ?? "/";
}

/** Replaces the address (no history entry) and tells the router. */
export function goToPath(path: string): void {
  history.replaceState(history.state, "", path);
  window.dispatchEvent(new PopStateEvent("popstate", { state: history.state }));
}

/** A start address from the server, when it is a web page (never script or another scheme). */
export function webStartUrl(startUrl: string, base?: string): URL | null {
  try {
    const url = base === undefined ? new URL(startUrl) : new URL(startUrl, base);
    return url.protocol === "https:" || url.protocol === "http:" ? url : null;
  } catch {
    return null;
  }
}

export function startWebSignIn(startUrl: string): void {
  const url = webStartUrl(startUrl, location.href);
  if (!url) return;
  const path = rememberReturnPath();
  if (path !== null) url.searchParams.set("redirect", path);
  location.assign(url.toString());
}

export interface DesktopResult {
  code: string;
  codeVerifier: string;
  organization: string;
  error: string;
  provider: string;
}

interface Running {
  state: string;
  verifier: string;
  label: string;
}

/** The running desktop sign-in, for the screen that shows "Continue in your browser". */
export const useBrowserSignIn = create<{ running: Running | null }>(() => ({ running: null }));

let latestStart = 0;
let heldResult: DesktopResult | null = null;
let listener: ((result: DesktopResult) => void) | null = null;


export interface DesktopStart {
  random?: Random;
  open?: (url: string) => Promise<void>;
}

/** Starts a desktop sign-in; a newer start makes this one return without opening anything. */
export async function startDesktopSignIn(startUrl: string, label: string, deps: DesktopStart = {}): Promise<boolean> {
  const url = webStartUrl(startUrl);
  if (!url) return false;
  const start = ++latestStart;
  rememberReturnPath();
  const random = deps.random ?? systemRandom;
  const state = makeState(random);
  const verifier = makeVerifier(random);
  const challenge = await codeChallenge(verifier);
  if (start !== latestStart) return false;
  heldResult = null;
  useBrowserSignIn.setState({ running: { state, verifier, label } });
  url.searchParams.set("redirect", `/auth/desktop-handoff?${new URLSearchParams({ state })}`);
  url.searchParams.set("code_challenge", challenge);
  url.searchParams.set("code_challenge_method", "S256");
  await (deps.open ?? openExternal)(url.toString());
  return true;
}

export function cancelDesktopSignIn(): void {
  latestStart += 1;
  heldResult = null;
  useBrowserSignIn.setState({ running: null });
}

export function isSignInLink(url: string): boolean {
  return url.toLowerCase().startsWith(signInLinkPrefix);
}

/** Takes a sign-in link of the running sign-in (once); false for any other link. */
export function takeSignInLink(url: string): boolean {
  if (!isSignInLink(url)) return false;
  const running = useBrowserSignIn.getState().running;
  if (!running) return false;
  let query: URLSearchParams;
  try {
    query = new URL(url).searchParams;
  } catch {
    return false;
  }
  if (query.get("state") !== running.state) return false;
  useBrowserSignIn.setState({ running: null });
  const code = query.get("code") ?? "";
  const error = query.get("error") ?? "";
  const result: DesktopResult = {
    code,
    codeVerifier: running.verifier,
    organization: query.get("organization") ?? "",
    error: code === "" && error === "" ? "missing_code" : error,
    provider: query.get("provider") ?? "",
  };
  if (listener) listener(result);
  else heldResult = result;
  return true;
}

/** For the link reader: true for every sign-in link, taken or not, so it is never routed. */
export function offerSignInLink(url: string): boolean {
  if (!isSignInLink(url)) return false;
  takeSignInLink(url);
  return true;
}

/** The screen's listener; a result that came before it is handed over at once. */
export function listenForSignInResult(handler: (result: DesktopResult) => void): () => void {
  listener = handler;
  if (heldResult) {
    const result = heldResult;
    heldResult = null;
    handler(result);
  }
  return () => {
    if (listener === handler) listener = null;
  };
}
