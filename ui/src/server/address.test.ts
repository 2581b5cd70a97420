// The server-address check as a table of typed text and its outcome, and how the page's base
// address follows from the stored address, the host test and the cloud address.
import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "../host/fake";
import { addressTexts, checkServerAddress, serverBaseUrl, serverUrlKey } from "./address";

describe("checkServerAddress", () => {
  const cases: Array<[string, { ok: true; url: string } | { ok: false; message: string }]> = [
    ["", { ok: false, message: addressTexts.empty }],
    ["   ", { ok: false, message: addressTexts.empty }],
    ["quelvar.example.org/api", { ok: true, url: "https://quelvar.example.org/api" }],
    ["  https://quelvar.example.org/api///  ", { ok: true, url: "https://quelvar.example.org/api" }],
    ["https://quelvar.example.org/", { ok: true, url: "https://quelvar.example.org" }],
    ["https://Quelvar.Example.org:8443/api/", { ok: true, url: "https://quelvar.example.org:8443/api" }],
    ["http://localhost:8080/api", { ok: true, url: "http://localhost:8080/api" }],
    ["http://127.0.0.1:9000/api/", { ok: true, url: "http://127.0.0.1:9000/api" }],
    ["http://[::1]:9000/api", { ok: true, url: "http://[::1]:9000/api" }],
    ["https://exa mple.org", { ok: false, message: addressTexts.invalid }],
    ["https://", { ok: false, message: addressTexts.invalid }],
    ["ftp://files.example.org/api", { ok: false, message: addressTexts.scheme }],
    ["http://quelvar.example.org/api", { ok: false, message: addressTexts.plainHttp }],
    ["http://192.168.1.10/api", { ok: false, message: addressTexts.plainHttp }],
    ["https://user:secret@quelvar.example.org/api", { ok: false, message: addressTexts.credentials }],
    ["https://user@quelvar.example.org/api", { ok: false, message: addressTexts.credentials }],
    ["https://quelvar.example.org/api?x=1", { ok: false, message: addressTexts.queryOrFragment }],
    ["https://quelvar.example.org/api#top", { ok: false, message: addressTexts.queryOrFragment }],
    ["https://quelvar.example.org/api?", { ok: false, message: addressTexts.queryOrFragment }],
  ];
  it.each(cases)("%j -> %j", (text, expected) => {
    expect(checkServerAddress(text)).toEqual(expected);
  });

  it("keeps the texts the sign-in form shows", () => {
    expect(addressTexts).toEqual({
      empty: "Enter the server address.",
      invalid: "That is not a valid address.",
      scheme: "Use an https:// address.",
      plainHttp: "Use https://. Plain http is only allowed for a server on this computer.",
      credentials: "Leave the user name and password out of the address.",
      queryOrFragment: "Leave ? and # parts out of the address.",
    });
  });
});

describe("serverBaseUrl", () => {
  let uninstall = () => {};
  afterEach(() => {
    uninstall();
    localStorage.clear();
  });
  const cloud = __QUELVAR_CLOUD_API_URL__.replace(/\/+$/, "");

  it("uses an accepted stored address in the desktop, without trailing slashes", () => {
    uninstall = installFakeBridge().uninstall;
    localStorage.setItem(serverUrlKey, "https://self.example.org/api/");
    expect(serverBaseUrl()).toBe("https://self.example.org/api");
  });

  it("ignores a stored address that fails the check", () => {
    uninstall = installFakeBridge().uninstall;
    localStorage.setItem(serverUrlKey, "http://self.example.org/api");
    expect(serverBaseUrl()).toBe(cloud);
  });

  it("ignores the stored address in a browser page", () => {
    localStorage.setItem(serverUrlKey, "https://self.example.org/api");
    expect(serverBaseUrl()).toBe(cloud);
  });

  it("reads storage that throws as absent", () => {
    uninstall = installFakeBridge().uninstall;
    const original = Storage.prototype.getItem;
    Storage.prototype.getItem = () => {
      throw new Error("denied");
    };
    try {
      expect(serverBaseUrl()).toBe(cloud);
    } finally {
      Storage.prototype.getItem = original;
    }
  });
});
