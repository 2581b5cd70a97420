// Links to and embeds of tree items: the item link with its "#share?" fragment, the public link of
// a shared request, their embed forms, and the embed code with its closing sentence.
import { shareTexts } from "./strings";

export type ShareKind = "collection" | "folder" | "request";

/** Where the links point: inside the host the app's own scheme, else the page's origin. */
export interface LinkBase {
  inHost: boolean;
  /** The page's origin in a browser ("http://host:port"). */
  origin: string;
  /** The collections page path of the workspace in a browser. */
  collectionsPath: string;
  /** The web-app address of an in-app path: what an iframe can load even inside the host. */
  webAppUrl(path: string): string;
}

const hostCollectionsPage = "quelvar://workspace/collections";

export interface ShareLinks {
  /** The link shown and copied. */
  link: string;
  /** The address the embed code's iframe loads. */
  embedSrc: string;
  public: boolean;
}

/** The links of an item: the public ones when the request has a share token, else the item link. */
export function shareLinks(base: LinkBase, kind: ShareKind, id: string, token: string | null): ShareLinks {
  if (token) {
    const path = `/share/${encodeURIComponent(token)}`;
    return {
      link: base.inHost ? `quelvar:/${path}` : `${base.origin}${path}`,
      // quelvar:// addresses load in no iframe: inside the host the embed points at the web app.
      embedSrc: base.inHost ? base.webAppUrl(`${path}?embed=1`) : `${base.origin}${path}?embed=1`,
      public: true,
    };
  }
  const fragment = `#share?id=${encodeURIComponent(id)}&type=${kind}`;
  return {
    link: base.inHost ? `${hostCollectionsPage}${fragment}` : `${base.origin}${base.collectionsPath}${fragment}`,
    embedSrc: base.inHost ? base.webAppUrl(`${base.collectionsPath}?embed=1${fragment}`) : `${base.origin}${base.collectionsPath}?embed=1${fragment}`,
    public: false,
  };
}

/** An attribute value with &, ", < and > escaped. */
export function escapeAttribute(value: string): string {
  return value.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

/** The iframe in its fixed attribute order, then the sentence for viewers as an HTML comment. */
export function embedCode(src: string, kind: ShareKind, name: string, isPublic: boolean): string {
  const attributes: Array<[string, string]> = [
    ["src", src],
    ["title", `Quelvar ${kind}: ${name}`],
    ["width", "100%"],
    ["height", "720"],
    ["loading", "lazy"],
    ["referrerpolicy", "no-referrer-when-downgrade"],
    ["sandbox", "allow-forms allow-popups allow-same-origin allow-scripts"],
    ["style", "width:100%;min-height:720px;border:1px solid #d8e0ea;border-radius:12px;background:#ffffff;"],
  ];
  const iframe = `<iframe ${attributes.map(([key, value]) => `${key}="${escapeAttribute(value)}"`).join(" ")}></iframe>`;
  return `${iframe}\n<!-- ${isPublic ? shareTexts.publicSentence : shareTexts.signInSentence} -->`;
}
