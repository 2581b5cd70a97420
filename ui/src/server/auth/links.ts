// The intake of "quelvar" links in the desktop: the links of the launch, then every link the
// host hands over. Sign-in links go to the sign-in first and are never routed; the others go to
// the router set with `routeLinks`, so one subscriber acts on each link.
import { isDesktopHost } from "../../host/host";
import { currentLinks, onNewLinks } from "../../host/services";
import { offerSignInLink } from "./browserSignIn";

type Router = (links: string[]) => void;
let router: Router | null = null;
let started = false;

/** The link reader's routing of the links that sign-in did not take. */
export function routeLinks(route: Router): void {
  router = route;
}

export function handleLinks(links: unknown): void {
  if (!Array.isArray(links)) return;
  const rest = links.filter((link): link is string => typeof link === "string" && !offerSignInLink(link));
  if (rest.length > 0) router?.(rest);
}

export function startLinkIntake(): void {
  if (started || !isDesktopHost()) return;
  started = true;
  void (async () => {
    try {
      handleLinks(await currentLinks());
    } catch {
      // No launch links to read: nothing to do.
    }
    try {
      // handleLinks checks the payload all the same: the page itself may emit this event.
      await onNewLinks((links) => handleLinks(links));
    } catch {
      // Without the event later links are not taken; the pasted link still works.
    }
  })();
}
