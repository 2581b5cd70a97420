// Cookies as a browser keeps them, per workspace, and redirects followed hop by hop through them.
// cookie.ts, date.ts, jar.ts and follower.ts are pure (the script sandbox bundles them);
// workspace.ts and send.ts hold the page's jars and the editor's send.
export * from "./strings";
export { parseCookieDate } from "./date";
export { parseSetCookie, defaultPath, isIpLiteral, isLoopbackHost, domainMatches, requestPlace, type Cookie, type RequestPlace } from "./cookie";
export { CookieJar, perDomainLimit, jarLimit, type SetOptions, type SerialisedJar } from "./jar";
export { redirectFollower, mergeCookies, redirectLimit, type FollowerHooks, type Followed, type FollowingSender } from "./follower";
export { groupedCookies, type CookieGroup } from "./listing";
export {
  workspaceJar,
  cookieChangeCount,
  subscribeCookieChanges,
  cookieJarEnabled,
  setCookieJarEnabled,
  clearAllJars,
  cookieJarSwitchPrefix,
} from "./workspace";
export { cookieAwareSend, type CookieAwareOptions } from "./send";
