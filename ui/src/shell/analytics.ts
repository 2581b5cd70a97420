// The analytics layer. It is never on in the desktop host (no script, no cookie, no banner); in a
// browser only on the production web app's own host and only after the user has accepted. Events
// that arrive before it starts wait in a queue; a declined choice drops them.
import { isDesktopHost } from "../host/host";
import { readStored, writeStored } from "../server/storage";
import { buildInputs } from "../server/build";

export const consentKey = "quelvar.analyticsConsent";
/** Raised by the cookie settings to ask again. */
export const showConsentEvent = "quelvar:analytics-consent-show";

export type Consent = "granted" | "denied";
type Params = Record<string, string | number | boolean>;

interface Ids {
  gtagUrl: string;
  measurementId: string;
  clarityUrl: string;
}

function ids(): Ids {
  // In the desktop host the ids are empty, whatever the build holds.
  if (isDesktopHost()) return { gtagUrl: "", measurementId: "", clarityUrl: "" };
  let measurementId = "";
  try {
    measurementId = new URL(buildInputs.analyticsGtagUrl).searchParams.get("id") ?? "";
  } catch {
    measurementId = "";
  }
  return { gtagUrl: buildInputs.analyticsGtagUrl, measurementId, clarityUrl: buildInputs.analyticsClarityUrl };
}

function productionHost(): string {
  try {
    return new URL(buildInputs.webAppOrigin).host;
  } catch {
    return "";
  }
}

/** On when the page is the hosted web app on its production host and the ids are set. */
export function analyticsAvailable(): boolean {
  const { measurementId } = ids();
  return measurementId !== "" && typeof window !== "undefined" && window.location.host === productionHost();
}

export function storedConsent(): Consent | null {
  const value = readStored(consentKey);
  return value === "granted" || value === "denied" ? value : null;
}

const queue: Array<[string, Params]> = [];
let started = false;

declare global {
  interface Window {
    dataLayer?: unknown[];
    gtag?: (...args: unknown[]) => void;
  }
}

function addScript(src: string): void {
  const script = document.createElement("script");
  script.async = true;
  script.src = src;
  document.head.appendChild(script);
}

function start(): void {
  if (started || !analyticsAvailable()) return;
  started = true;
  const { gtagUrl, measurementId, clarityUrl } = ids();
  window.dataLayer = window.dataLayer ?? [];
  window.gtag = function gtag() {
    // gtag reads its calls as argument lists from the data layer.
    // eslint-disable-next-line prefer-rest-params
    window.dataLayer!.push(arguments);
  };
  window.gtag("js", new Date());
  window.gtag("config", measurementId);
  addScript(gtagUrl);
  if (clarityUrl !== "") addScript(clarityUrl);
  for (const [name, params] of queue.splice(0)) window.gtag("event", name, params);
}

/** Start-up step: starts at once when the user accepted before. */
export function startAnalytics(): void {
  if (storedConsent() === "granted") start();
}

export function track(name: string, params: Params = {}): void {
  if (!analyticsAvailable() || storedConsent() === "denied") return;
  if (started && window.gtag) window.gtag("event", name, params);
  else queue.push([name, params]);
}

export function setConsent(choice: Consent): void {
  writeStored(consentKey, choice);
  if (choice === "granted") start();
  else queue.length = 0;
}

/** Whether the consent banner asks now (never in the desktop host). */
export function consentBannerWanted(): boolean {
  return analyticsAvailable() && storedConsent() === null;
}
