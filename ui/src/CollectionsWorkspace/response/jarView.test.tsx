// The cookie view over real workspace jars: the toolbar's two sentences, the dialog's filter,
// hidden values, marks, expiry, deleting per cookie, per domain and all, the switch, and that it
// follows changes made while it is open.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearAllJars, workspaceJar } from "../../requests/cookies";
import { CookieToolbar } from "./CookieToolbar";
import { filterGroups, listing } from "./jarView";
import { shortcutsHeld } from "../shortcuts";

// Rendering the first time takes long on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const now = Date.now();

function seed() {
  const jar = workspaceJar("ws-1");
  jar.storeResponse("http://127.0.0.1:8080/login", ["sid=1; Path=/", "theme=; Path=/app"], now);
  jar.storeResponse("https://api.example.test/", ["token=abc; Secure; HttpOnly; Max-Age=3600", "lang=de"], now);
  jar.storeResponse("https://shop.example.org/", ["cart=9"], now);
  return jar;
}

beforeEach(() => {
  localStorage.clear();
  clearAllJars();
});
afterEach(cleanup);

const toolbar = () => document.querySelector(".cookie-toolbar span")?.textContent;
const domains = () => [...document.querySelectorAll(".cookies-group h3")].map((h) => h.textContent);
const rows = () => [...document.querySelectorAll(".cookies-table tbody tr")].map((tr) => [...tr.querySelectorAll("td")].slice(0, 4).map((td) => td.textContent));

describe("the filter", () => {
  it.each([
    ["", ["127.0.0.1", "api.example.test", "shop.example.org"]],
    ["  EXAMPLE ", ["api.example.test", "shop.example.org"]],
    ["sid", ["127.0.0.1"]],
    ["TOK", ["api.example.test"]],
    ["nothing", []],
  ])("%j keeps %j", (filter, kept) => {
    seed();
    expect(filterGroups(listing("ws-1"), filter).map((g) => g.domain)).toEqual(kept);
  });
});

describe("the toolbar and dialog", () => {
  it("counts the workspace's cookies and follows the jar and its switch", () => {
    render(<CookieToolbar workspaceKey="ws-1" />);
    expect(toolbar()).toBe("Cookie jar on: 0 cookie(s) stored for this workspace and sent with matching requests.");
    act(() => void seed());
    expect(toolbar()).toBe("Cookie jar on: 5 cookie(s) stored for this workspace and sent with matching requests.");
    // Another workspace's jar does not count here.
    act(() => void workspaceJar("ws-2").storeResponse("http://x.test/", ["a=1"], now));
    expect(toolbar()).toContain(" 5 cookie(s)");
    fireEvent.click(screen.getByRole("button", { name: "Manage cookies" }));
    const toggle = screen.getByRole("checkbox", { name: /Store and send cookies automatically/ });
    fireEvent.click(toggle);
    expect(toolbar()).toBe("Cookie jar off: cookies are neither stored nor sent.");
    expect(localStorage.getItem("quelvar.desktop.cookieJar.enabled.ws-1")).toBe("off");
    fireEvent.click(toggle);
    expect(localStorage.getItem("quelvar.desktop.cookieJar.enabled.ws-1")).toBeNull();
  });

  it("lists by domain with hidden values, marks and expiry; filters; deletes one, a domain and all", () => {
    const jar = seed();
    render(<CookieToolbar workspaceKey="ws-1" />);
    fireEvent.click(screen.getByRole("button", { name: "Manage cookies" }));
    expect(screen.getByRole("dialog", { name: "Cookies" })).toBeTruthy();
    expect(shortcutsHeld()).toBe(true);
    expect(domains()).toEqual(["127.0.0.1", "api.example.test", "shop.example.org"]);
    const expiry = new Date(jar.list("api.example.test").find((c) => c.name === "token")!.expires!).toLocaleString();
    expect(rows()).toEqual([
      ["sid", "••••••••", "/", "Session"],
      ["theme", "••••••••", "/app", "Session"],
      ["lang", "••••••••", "/", "Session"],
      ["token Secure HttpOnly", "••••••••", "/", expiry],
      ["cart", "••••••••", "/", "Session"],
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Show values" }));
    expect(rows().map((r) => r[1])).toEqual(["1", "(empty)", "de", "abc", "9"]);
    fireEvent.click(screen.getByRole("button", { name: "Hide values" }));
    expect(rows()[0][1]).toBe("••••••••");

    fireEvent.change(screen.getByRole("searchbox", { name: "Filter by domain or name" }), { target: { value: "zzz" } });
    expect(screen.getByText("No cookies match the filter.")).toBeTruthy();
    fireEvent.change(screen.getByRole("searchbox", { name: "Filter by domain or name" }), { target: { value: "" } });

    fireEvent.click(screen.getByRole("button", { name: "Delete cookie sid" }));
    expect(jar.list("127.0.0.1").map((c) => c.name)).toEqual(["theme"]);
    const shop = screen.getByRole("region", { name: "shop.example.org" });
    fireEvent.click(shop.querySelector("button")!);
    expect(domains()).toEqual(["127.0.0.1", "api.example.test"]);
    // A change from elsewhere (a response arriving) shows while the dialog is open.
    act(() => void jar.storeResponse("https://shop.example.org/", ["cart=10"], now));
    expect(domains()).toEqual(["127.0.0.1", "api.example.test", "shop.example.org"]);

    fireEvent.click(screen.getByRole("button", { name: "Clear all" }));
    expect(jar.list()).toEqual([]);
    expect(screen.getByText("No cookies yet. Send a request whose response sets a cookie.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Clear all" }) as HTMLButtonElement).disabled).toBe(true);
    expect(toolbar()).toContain(" 0 cookie(s)");

    fireEvent.click(screen.getByRole("button", { name: "Close cookies" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(shortcutsHeld()).toBe(false);
  });
});
