// Sign-up attribution of the web build: the partner cookie, the record of where a visitor came
// from (kept in the tab's session storage), and sending it once after a sign-in.
import { readStored, removeStored, writeStored } from "../storage";
import { callWithFixedToken } from "../transport";
import { IdentityService } from "../../gen/movrane/identity/v1/identity_pb.js";
import { buildInputs } from "../build";

export const partnerCookie = "quelvar_partner";
export const attributionKey = "quelvar-signup-attribution";
const partnerDays = 60;

// Sign-in, code-hosting and payment pages send visitors back here; they are not a source.
export const ignoredReferrerHosts = [
  "accounts.google.com",
  "github.com",
  "gitlab.com",
  "bitbucket.org",
  "linkedin.com",
  "facebook.com",
  "login.microsoftonline.com",
  "okta.com",
  "checkout.stripe.com",
  "paypal.com",
];

export interface Attribution {
  utmSource: string;
  utmMedium: string;
  utmCampaign: string;
  referrerHost: string;
  landingPath: string;
  partnerCode: string;
}

export function validPartnerCode(text: string | null | undefined): string | null {
  const code = (text ?? "").trim().toLowerCase();
  return /^[a-z0-9_-]{2,32}$/.test(code) ? code : null;
}

function cookieValue(name: string, cookies: string): string | null {
  for (const part of cookies.split(";")) {
    const [key, ...rest] = part.trim().split("=");
    if (key === name) return decodeURIComponent(rest.join("="));
  }
  return null;
}

function productDomain(): string | null {
  try {
    return new URL(buildInputs.webAppOrigin).hostname.replace(/^app\./, "");
  } catch {
    return null;
  }
}

export interface PageFacts {
  href: string;
  referrer: string;
  cookies: string;
}

function referrerHostOf(referrer: string, pageHost: string): string {
  if (referrer === "") return "";
  let host: string;
  try {
    host = new URL(referrer).hostname.toLowerCase();
  } catch {
    return "";
  }
  if (host === pageHost) return "";
  const bare = host.replace(/^www\./, "");
  if (ignoredReferrerHosts.some((ignored) => bare === ignored || bare.endsWith(`.${ignored}`))) return "";
  return bare;
}

/** The record for this visit, or null when it says nothing. */
export function buildAttribution(page: PageFacts): Attribution | null {
  const url = new URL(page.href);
  const q = url.searchParams;
  const utm = (key: string) => (q.get(key) ?? "").trim().slice(0, 100);
  const record: Attribution = {
    utmSource: utm("utm_source"),
    utmMedium: utm("utm_medium"),
    utmCampaign: utm("utm_campaign"),
    referrerHost: (q.get("quelvar_ref") ?? "").toLowerCase() || referrerHostOf(page.referrer, url.hostname.toLowerCase()),
    landingPath: q.get("quelvar_landing") || url.pathname.split(/[?#]/)[0],
    partnerCode: validPartnerCode(q.get("via")) ?? validPartnerCode(cookieValue(partnerCookie, page.cookies)) ?? "",
  };
  const said = [record.utmSource, record.utmMedium, record.utmCampaign, record.referrerHost, record.landingPath];
  return said.some((value) => value !== "") ? record : null;
}

/** At page load of the web build: keep the partner code and this visit's record. */
export function captureAttribution(): void {
  const via = validPartnerCode(new URLSearchParams(location.search).get("via"));
  if (via !== null) {
    const domain = productDomain();
    const scoped = domain !== null && (location.hostname === domain || location.hostname.endsWith(`.${domain}`));
    const parts = [
      `${partnerCookie}=${encodeURIComponent(via)}`,
      `max-age=${partnerDays * 24 * 60 * 60}`,
      "path=/",
      "SameSite=Lax",
      ...(location.protocol === "https:" ? ["Secure"] : []),
      ...(scoped ? [`domain=${domain}`] : []),
    ];
    document.cookie = parts.join("; ");
  }
  if (readStored(attributionKey, "sessionStorage") !== null) return;
  const record = buildAttribution({ href: location.href, referrer: document.referrer, cookies: document.cookie });
  if (record) writeStored(attributionKey, JSON.stringify(record), "sessionStorage");
}

/** After a sign-in: the stored record goes to the server once, whatever the answer. */
export async function sendAttribution(token: string): Promise<void> {
  const text = readStored(attributionKey, "sessionStorage");
  removeStored(attributionKey, "sessionStorage");
  if (text === null) return;
  let record: Attribution;
  try {
    record = JSON.parse(text) as Attribution;
  } catch {
    return;
  }
  await callWithFixedToken(IdentityService, token, (client) => client.recordSignupAttribution(record), "web");
}
