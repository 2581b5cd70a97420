// The opener's click rule on a real DOM: which clicks leave for open_url (and are cancelled),
// and that page handlers on the link run first and can keep a click.
import { afterEach, describe, expect, it } from "vitest";
import { interceptLinks } from "./links";

afterEach(() => {
  document.body.innerHTML = "";
});

interface Case {
  what: string;
  html: string;
  click?: MouseEventInit;
  opened: string | null;
}

// The clicked element is the first one with the id "hit".
const cases: Case[] = [
  { what: "_blank https", html: `<a id="hit" href="https://example.test/x" target="_blank">x</a>`, opened: "https://example.test/x" },
  { what: "Ctrl on a target-less link", html: `<a id="hit" href="https://example.test/c">c</a>`, click: { ctrlKey: true }, opened: "https://example.test/c" },
  { what: "Shift on a target-less link", html: `<a id="hit" href="http://example.test/s">s</a>`, click: { shiftKey: true }, opened: "http://example.test/s" },
  { what: "mailto", html: `<a id="hit" href="mailto:a@example.test" target="_blank">m</a>`, opened: "mailto:a@example.test" },
  { what: "tel", html: `<a id="hit" href="tel:+15551234" target="_blank">t</a>`, opened: "tel:+15551234" },
  { what: "target in capitals", html: `<a id="hit" href="https://example.test/u" target="_BLANK">u</a>`, opened: "https://example.test/u" },
  { what: "a relative address", html: `<a id="hit" href="//example.test/r?q=1" target="_blank">r</a>`, opened: "http://example.test/r?q=1" },
  { what: "inside the link", html: `<a href="https://example.test/in" target="_blank"><span><b id="hit">in</b></span></a>`, opened: "https://example.test/in" },
  { what: "a plain click on a target-less link", html: `<a id="hit" href="https://example.test/p">p</a>`, opened: null },
  { what: "another target", html: `<a id="hit" href="https://example.test/t" target="other">t</a>`, opened: null },
  { what: "Alt", html: `<a id="hit" href="https://example.test/a" target="_blank">a</a>`, click: { altKey: true }, opened: null },
  { what: "Meta", html: `<a id="hit" href="https://example.test/m" target="_blank">m</a>`, click: { metaKey: true }, opened: null },
  { what: "Ctrl with Alt", html: `<a id="hit" href="https://example.test/ca">ca</a>`, click: { ctrlKey: true, altKey: true }, opened: null },
  { what: "the middle button", html: `<a id="hit" href="https://example.test/b" target="_blank">b</a>`, click: { button: 1 }, opened: null },
  { what: "ftp", html: `<a id="hit" href="ftp://example.test/f" target="_blank">f</a>`, opened: null },
  { what: "javascript:", html: `<a id="hit" href="javascript:void(0)" target="_blank">j</a>`, opened: null },
  { what: "an anchor without href", html: `<a id="hit" target="_blank">n</a>`, opened: null },
  { what: "not on a link", html: `<button id="hit">b</button>`, click: { ctrlKey: true }, opened: null },
];

// Installs the rule on the real window, checking it listens for clicks in the bubbling phase;
// the urls it opens go to `opened`.
function install(opened: string[]): () => void {
  let remove = () => {};
  const target = {
    addEventListener(type: string, listener: EventListener, options?: boolean | AddEventListenerOptions) {
      expect(type).toBe("click");
      expect(options === undefined || options === false || (typeof options === "object" && !options.capture)).toBe(true);
      window.addEventListener(type, listener);
      remove = () => window.removeEventListener(type, listener);
    },
  } as Pick<Window, "addEventListener">;
  interceptLinks(target, (url) => opened.push(url));
  return () => remove();
}

const click = (element: Element, init: MouseEventInit = {}) => {
  const event = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...init });
  element.dispatchEvent(event);
  return event;
};

describe("the opener's click rule", () => {
  let uninstall = () => {};
  afterEach(() => uninstall());

  it.each(cases)("$what", ({ html, click: init, opened }) => {
    const got: string[] = [];
    uninstall = install(got);
    document.body.innerHTML = html;
    const event = click(document.getElementById("hit")!, init);
    expect(got).toEqual(opened === null ? [] : [opened]);
    expect(event.defaultPrevented).toBe(opened !== null);
  });

  it("a page handler on the link runs first; its preventDefault keeps the click in the page", () => {
    const got: string[] = [];
    uninstall = install(got);
    document.body.innerHTML = `<a id="hit" href="https://example.test/h" target="_blank">h</a>`;
    const anchor = document.getElementById("hit")!;
    const handler = (event: Event) => event.preventDefault();
    anchor.addEventListener("click", handler);
    click(anchor);
    expect(got).toEqual([]);
    anchor.removeEventListener("click", handler);
    click(anchor);
    expect(got).toEqual(["https://example.test/h"]);
  });
});
