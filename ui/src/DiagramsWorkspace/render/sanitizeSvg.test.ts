// The sanitiser against hostile SVG: scripts and handlers, outside links and loads, CSS imports
// and url() references (also behind escapes), while labels, styles and in-document references stay.
import { describe, expect, it } from "vitest";
import { sanitizeSvg } from "./sanitizeSvg";

function clean(svg: string): HTMLDivElement {
  const host = document.createElement("div");
  host.append(sanitizeSvg(`<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">${svg}</svg>`));
  return host;
}

const outside = /evil\.example|javascript:/i;

describe("sanitizeSvg", () => {
  it.each([
    ["a script element", `<script>alert(1)</script><text>Label</text>`],
    ["an event handler", `<rect onclick="alert(1)" width="5" height="5"/><text onmouseover="alert(2)">Label</text>`],
    ["a javascript link", `<a href="javascript:alert(1)"><text>Label</text></a>`],
    ["an outside link", `<a xlink:href="https://evil.example/"><text>Label</text></a>`],
    ["an outside image", `<image href="https://evil.example/x.png" width="5" height="5"/><text>Label</text>`],
    ["an outside use", `<use href="https://evil.example/s.svg#a"/><text>Label</text>`],
    ["a use of a data address", `<use href="data:image/svg+xml,%3Csvg onload='javascript:alert(1)'/%3E"/><text>Label</text>`],
    ["an outside filter image", `<filter id="f"><feImage href="https://evil.example/i.png"/></filter><text>Label</text>`],
    ["an HTML image in a label", `<foreignObject width="90" height="20"><div>Label<img src="https://evil.example/x" onerror="alert(2)"></div></foreignObject>`],
    ["a frame in a label", `<foreignObject width="90" height="20"><div>Label<iframe src="https://evil.example/"></iframe></div></foreignObject>`],
    ["a CSS import", `<style>@import url(https://evil.example/x.css); @import "https://evil.example/y.css";</style><text>Label</text>`],
    ["an outside url() in a style sheet", `<style>.a { background: url('https://evil.example/y.png') }</style><text class="a">Label</text>`],
    ["an outside url() in a style attribute", `<text style="background-image: url(https://evil.example/z.png)">Label</text>`],
    ["an outside paint server", `<rect fill="url(https://evil.example/p.svg#p)" width="5" height="5"/><text>Label</text>`],
    ["an image-set", `<style>.a { background: image-set("https://evil.example/a.png" 1x) }</style><text>Label</text>`],
    ["a url() spelt with escapes", `<style>.a { background: \\75 rl(https://evil.example/e.png) }</style><text>Label</text>`],
  ])("removes %s and keeps the label", (_case, svg) => {
    const host = clean(svg);
    expect(host.innerHTML).not.toMatch(outside);
    expect(host.querySelector("script, img, iframe, image")).toBeNull();
    expect([...host.querySelectorAll("*")].flatMap((e) => [...e.attributes].map((a) => a.name)).filter((n) => n.startsWith("on"))).toEqual([]);
    expect(host.textContent).toContain("Label");
  });

  it("keeps what stays inside the document: styles, markers, gradients, in-document uses and HTML labels", () => {
    const host = clean(
      `<defs><linearGradient id="g"><stop offset="0"/></linearGradient><marker id="arrow"><path d="M0 0L5 5"/></marker><rect id="shape" width="4" height="4"/></defs>` +
        `<style>.node rect { fill: url(#g); stroke: #333 } .label { font-family: Inter }</style>` +
        `<path d="M0 0L9 9" marker-end="url(#arrow)"/><use href="#shape"/><a href="#top"><text>Top</text></a>` +
        `<g class="node"><rect width="40" height="20" style="fill: url('#g')"/><foreignObject width="90" height="20"><div class="label"><span>Orders API</span></div></foreignObject></g>`,
    );
    expect(host.querySelector("style")?.textContent).toBe(".node rect { fill: url(#g); stroke: #333 } .label { font-family: Inter }");
    expect(host.querySelector('path[d="M0 0L9 9"]')?.getAttribute("marker-end")).toBe("url(#arrow)");
    expect(host.querySelector("use")?.getAttribute("href")).toBe("#shape");
    expect(host.querySelector("a")?.getAttribute("href")).toBe("#top");
    expect(host.querySelector("g.node rect")?.getAttribute("style")).toBe("fill: url('#g')");
    expect(host.querySelector("foreignObject span")?.textContent).toBe("Orders API");
    expect(host.querySelector("linearGradient, lineargradient")).not.toBeNull();
  });

  it("gives nodes, so no text of the renderer is ever parsed into the page", () => {
    expect(sanitizeSvg("<svg></svg>")).toBeInstanceOf(DocumentFragment);
  });
});
