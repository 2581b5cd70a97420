// Start-up intents: which run links are accepted, the paste decoding and name cleaning, and the
// capture of each parameter into session storage with the address left clean.
import { afterEach, describe, expect, it } from "vitest";
import {
  acceptedRunLink,
  captureMigrateIntent,
  capturePasteIntent,
  captureRunIntent,
  captureTemplateIntent,
  cleanPasteName,
  decodeBase64Url,
  intentKeys,
  takeIntent,
} from "./intents";

const httpsPage = { protocol: "https:", hostname: "app.quelvar.example" };
const loopbackPage = { protocol: "http:", hostname: "127.0.0.1" };

describe("run link", () => {
  const cases: Array<[string, { protocol: string; hostname: string }, boolean]> = [
    ["https://api.example/run", httpsPage, true],
    ["  https://api.example/run  ", httpsPage, true],
    ["https://user:pw@api.example/", httpsPage, false],
    ["https://user@api.example/", httpsPage, false],
    ["http://localhost:8080/x", httpsPage, false],
    ["http://localhost:8080/x", loopbackPage, true],
    ["http://[::1]:8080/x", { protocol: "http:", hostname: "[::1]" }, true],
    ["http://example.com/x", loopbackPage, false],
    ["javascript:alert(1)", httpsPage, false],
    ["file:///etc/passwd", loopbackPage, false],
    ["not a url", httpsPage, false],
    ["", httpsPage, false],
    [`https://a.example/${"x".repeat(2048 - 18)}`, httpsPage, true],
    [`https://a.example/${"x".repeat(2049 - 18)}`, httpsPage, false],
  ];
  it.each(cases)("%j from %j: %s", (link, page, accepted) => {
    expect(acceptedRunLink(link, page)).toBe(accepted ? link.trim() : "");
  });
});

describe("paste", () => {
  it.each([
    ["aGVsbG8", "hello"],
    ["w6nDqA", "éè"],
    ["8J-YgA", "😀"],
    ["aGVsbG8=", undefined],
    ["a+b/", undefined],
    ["a", undefined],
    ["_w", undefined],
  ])("%j decodes to %j", (encoded, text) => expect(decodeBase64Url(encoded)).toBe(text));

  it.each([
    ["../x.txt", "..x.txt"],
    ["  a\\b/c\u0007.txt ", "abc.txt"],
    ["", "paste.txt"],
    [null, "paste.txt"],
    ["//", "paste.txt"],
    ["n".repeat(100), "n".repeat(80)],
  ])("name %j is %j", (raw, name) => expect(cleanPasteName(raw)).toBe(name));
});

describe("capture", () => {
  afterEach(() => {
    sessionStorage.clear();
    window.history.replaceState(null, "", "/");
  });

  function captureAll() {
    captureRunIntent();
    capturePasteIntent();
    captureMigrateIntent();
    captureTemplateIntent();
  }

  it("stores template and migration and clears the query", () => {
    window.history.replaceState(null, "", "/?template=Stripe-API&migrate=postman&keep=1");
    captureAll();
    expect(sessionStorage.getItem(intentKeys.template)).toBe("stripe-api");
    expect(sessionStorage.getItem(intentKeys.migrate)).toBe("postman");
    expect(window.location.pathname + window.location.search).toBe("/?keep=1");
  });

  it("a refused run link stores an empty value", () => {
    window.history.replaceState(null, "", "/?run=javascript:alert(1)");
    captureAll();
    expect(sessionStorage.getItem(intentKeys.run)).toBe("");
    expect(window.location.search).toBe("");
  });

  it("stores the pasted text with its cleaned name and drops the fragment", () => {
    window.history.replaceState(null, "", "/collections#paste=aGVsbG8&name=../x.txt");
    captureAll();
    expect(JSON.parse(takeIntent(intentKeys.paste)!)).toEqual({ text: "hello", name: "..x.txt" });
    expect(takeIntent(intentKeys.paste)).toBeNull();
    expect(window.location.hash).toBe("");
    expect(window.location.pathname).toBe("/collections");
  });

  it("unknown migration sources and bad templates are not kept as given", () => {
    window.history.replaceState(null, "", "/?migrate=excel&template=a%20b");
    captureAll();
    expect(sessionStorage.getItem(intentKeys.migrate)).toBeNull();
    expect(sessionStorage.getItem(intentKeys.template)).toBe("");
    expect(window.location.search).toBe("");
  });
});
