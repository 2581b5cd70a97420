// Which clicks in our page leave for the system's handlers: a primary-button click that no page
// handler has taken, without Meta or Alt, on a link that opens a new window ("_blank", or made
// with Ctrl or Shift held) to an http, https, mailto or tel address.
const leaving = new Set(["http:", "https:", "mailto:", "tel:"]);

export interface LinkClick {
  button: number;
  defaultPrevented: boolean;
  metaKey: boolean;
  altKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  target: EventTarget | null;
}

function anchorOf(target: EventTarget | null): Element | null {
  if (typeof Node === "undefined" || !(target instanceof Node)) return null;
  const element = target instanceof Element ? target : target.parentElement;
  return element?.closest("a[href]") ?? null;
}

// The address the click should open with the system, or null when the web view keeps it.
export function linkToOpen(click: LinkClick): string | null {
  if (click.button !== 0 || click.defaultPrevented || click.metaKey || click.altKey) return null;
  const anchor = anchorOf(click.target);
  if (!anchor) return null;
  const blank = (anchor.getAttribute("target") ?? "").toLowerCase() === "_blank";
  if (!blank && !click.ctrlKey && !click.shiftKey) return null;
  let url: URL;
  try {
    url = new URL(anchor.getAttribute("href") ?? "", anchor.baseURI);
  } catch {
    return null;
  }
  return leaving.has(url.protocol) ? url.href : null;
}

// Listens on `target` in the bubbling phase, so the page's own handlers have run (and may have
// called preventDefault) before the rule looks at the click.
export function interceptLinks(target: Pick<Window, "addEventListener">, open: (url: string) => void): void {
  target.addEventListener("click", (event) => {
    const url = linkToOpen(event);
    if (url === null) return;
    event.preventDefault();
    open(url);
  });
}
