// The start-up wiring of the link reader: the intake's router is set before the first render, so
// a launch link is never dropped, and the reader itself loads when the first link arrives.
import { routeLinks } from "../server/auth/links";

export function installLinkRouter(): void {
  routeLinks((links) => {
    void import("./reader").then((m) => m.followLinks(links));
  });
}
