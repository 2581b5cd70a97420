// The cookie view's rules: the toolbar's sentence, the filter over
// the grouped listing, and how a cookie's value and expiry read.
import { type Cookie, type CookieGroup, cookieJarEnabled, groupedCookies, workspaceJar } from "../../requests/cookies";
import { cookieJarTexts } from "../strings";

export function toolbarSentence(workspaceKey: string): string {
  if (!cookieJarEnabled(workspaceKey)) return cookieJarTexts.toolbarOff;
  return cookieJarTexts.toolbarOn(workspaceJar(workspaceKey).list().length);
}

/** A domain is kept, with all its cookies, when its name or one of its cookies' names holds the text. */
export function filterGroups(groups: readonly CookieGroup[], filter: string): CookieGroup[] {
  const wanted = filter.trim().toLowerCase();
  if (wanted === "") return [...groups];
  return groups.filter((group) => group.domain.includes(wanted) || group.cookies.some((cookie) => cookie.name.toLowerCase().includes(wanted)));
}

export function shownValue(cookie: Pick<Cookie, "value">, showValues: boolean): string {
  if (!showValues) return cookieJarTexts.hidden;
  return cookie.value === "" ? cookieJarTexts.emptyValue : cookie.value;
}

export function expiresText(cookie: Pick<Cookie, "expires">): string {
  return cookie.expires === undefined ? cookieJarTexts.session : new Date(cookie.expires).toLocaleString();
}

export function listing(workspaceKey: string): CookieGroup[] {
  return groupedCookies(workspaceJar(workspaceKey));
}
