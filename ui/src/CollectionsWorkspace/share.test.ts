// Share links in the browser and in the host, with and without a share token, and the embed code:
// its attribute order, escaping and closing sentence.
import { describe, expect, it } from "vitest";
import { embedCode, escapeAttribute, shareLinks } from "./share";

const browser = { inHost: false, origin: "http://127.0.0.1:5000", collectionsPath: "/workspaces/ws-1/collections", webAppUrl: (p: string) => `https://never${p}` };
const host = { inHost: true, origin: "quelvar-app://localhost", collectionsPath: "/workspaces/ws-1/collections", webAppUrl: (p: string) => `https://app.quelvar.example${p}` };

describe("links", () => {
  it.each([
    ["browser, public", browser, "tok1", { link: "http://127.0.0.1:5000/share/tok1", embedSrc: "http://127.0.0.1:5000/share/tok1?embed=1", public: true }],
    ["host, public", host, "tok1", { link: "quelvar://share/tok1", embedSrc: "https://app.quelvar.example/share/tok1?embed=1", public: true }],
    [
      "browser, item",
      browser,
      null,
      {
        link: "http://127.0.0.1:5000/workspaces/ws-1/collections#share?id=r-1&type=request",
        embedSrc: "http://127.0.0.1:5000/workspaces/ws-1/collections?embed=1#share?id=r-1&type=request",
        public: false,
      },
    ],
    [
      "host, item",
      host,
      null,
      {
        link: "quelvar://workspace/collections#share?id=r-1&type=request",
        embedSrc: "https://app.quelvar.example/workspaces/ws-1/collections?embed=1#share?id=r-1&type=request",
        public: false,
      },
    ],
  ])("%s", (_name, base, token, want) => {
    expect(shareLinks(base, "request", "r-1", token)).toEqual(want);
  });
});

describe("embed code", () => {
  it("lists the attributes in order, escapes the values and adds the public sentence", () => {
    expect(embedCode('https://h/share/t?embed=1&x="<y>"', "request", "A&B", true)).toBe(
      '<iframe src="https://h/share/t?embed=1&amp;x=&quot;&lt;y&gt;&quot;" title="Quelvar request: A&amp;B" width="100%" height="720" loading="lazy" ' +
        'referrerpolicy="no-referrer-when-downgrade" sandbox="allow-forms allow-popups allow-same-origin allow-scripts" ' +
        'style="width:100%;min-height:720px;border:1px solid #d8e0ea;border-radius:12px;background:#ffffff;"></iframe>\n' +
        "<!-- Anyone with this link can view this read-only request. Secrets are masked. -->",
    );
  });

  it("a signed-in share ends with the sign-in sentence; a name cannot close the attribute", () => {
    const code = embedCode("https://h/x", "folder", '"><script>alert(1)</script>', false);
    expect(code).not.toContain("<script>");
    expect(code).toContain('title="Quelvar folder: &quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"');
    expect(code.split("\n")[1]).toBe("<!-- Viewers sign in inside the frame and must have access to the shared workspace. -->");
  });

  it.each([
    ["&", "&amp;"],
    ['"', "&quot;"],
    ["<>", "&lt;&gt;"],
    ["&amp;", "&amp;amp;"],
    ["it's", "it's"],
  ])("escapes %j as %j", (raw, escaped) => {
    expect(escapeAttribute(raw)).toBe(escaped);
  });
});
