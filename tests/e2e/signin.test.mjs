// Sign-in in the real window against the stand-in: the self-hosted server form, the browser
// sign-in with PKCE that comes back as a "quelvar://auth/callback" link of a second launch, and
// the pasted link.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { after, before, test } from "node:test";
import { programs } from "./lib/env.mjs";
import { Harness } from "./lib/harness.mjs";
import { waitForWindow, waitUntil, windowPid } from "./lib/x11.mjs";
import { startStandin } from "../standin/standin.mjs";

let H;
let standin;
let env;

// Page helpers: find by visible text, type into a field by its label, click a button.
const helpers = `
  const byText = (selector, text) => [...document.querySelectorAll(selector)].find((e) => e.textContent.trim() === text);
  const field = (label) => [...document.querySelectorAll("label")].find((l) => l.firstChild?.textContent.trim() === label)?.querySelector("input");
  const type = (label, value) => {
    const input = field(label);
    if (!input) throw new Error("no field " + label);
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const press = (text) => {
    const button = byText("button", text);
    if (!button) throw new Error("no button " + text);
    button.click();
  };
  const shows = (text) => document.body.innerText.includes(text);
`;
const page = (body, ...args) => H.run(`${helpers}\n${body}`, ...args);
const waitText = (text) => H.driver.waitFor(`return document.body.innerText.includes(${JSON.stringify(text)});`);
// Signed in: the application frame is shown.
const waitFrame = () => H.driver.waitFor(`return document.querySelector(".frame") !== null;`);

function busAddressOf(pid) {
  const line = readFileSync(`/proc/${pid}/environ`, "latin1").split("\0").find((e) => e.startsWith("DBUS_SESSION_BUS_ADDRESS="));
  return line.slice("DBUS_SESSION_BUS_ADDRESS=".length);
}

before(async () => {
  standin = await startStandin();
  H = await Harness.start();
  const [id] = await waitForWindow();
  env = { ...H.user.env, DBUS_SESSION_BUS_ADDRESS: busAddressOf(windowPid(id)) };
  await waitText("Sign in to continue");
});

after(async () => {
  await H?.stop();
  await standin?.close();
});

test("the server form refuses plain http elsewhere and a silent address, then connects to the stand-in", async () => {
  await waitText("Server: Quelvar Cloud");
  await page(`press("Change");`);
  await page(`type("Self-hosted server address", "http://10.0.0.5"); press("Connect");`);
  await waitText("Use https://. Plain http is only allowed for a server on this computer.");
  await page(`type("Self-hosted server address", "http://127.0.0.1:1/api"); press("Connect");`);
  await waitText("No Quelvar server answered at 127.0.0.1:1/api. For a self-hosted server, the address ends in /api.");
  await page(`type("Self-hosted server address", args[0]); press("Connect");`, standin.apiUrl);
  await waitText(`Server: 127.0.0.1:${standin.port}/api`);
  assert.equal(await H.run(`return localStorage.getItem("quelvar.desktop.serverUrl");`), standin.apiUrl);
  // The page came back from a reload and talks to the stand-in now.
  await waitUntil("the providers were asked for", () => standin.callsTo("ListAuthProviders").length > 0);
  assert.equal(standin.callsTo("ListAuthProviders")[0].headers["movrane-client"], "desktop");
});

async function startSso() {
  standin.state.identity.ssoDomains.set("quelvar.example", `${standin.origin}/__standin/start/sso`);
  const before = H.recorded().length;
  await page(`press("Sign in with SSO");`);
  await page(`type("Work email", "demo@quelvar.example"); press("Continue");`);
  await waitText("Continue in your browser");
  const lines = await H.waitRecorded(before + 1);
  const [scheme, url] = lines[before].split(" ");
  assert.equal(scheme, "http");
  return new URL(url);
}

test("single sign-on opens the browser with PKCE; the callback link of a second launch signs in", async () => {
  const start = await startSso();
  assert.equal(start.searchParams.get("code_challenge_method"), "S256");
  const redirect = start.searchParams.get("redirect");
  assert.match(redirect, /^\/auth\/desktop-handoff\?state=[0-9a-f]{32}$/);
  const state = redirect.split("=")[1];
  // The browser's part: the start page records the challenge and sends a callback link on.
  const answer = await fetch(start, { redirect: "manual" });
  assert.equal(answer.status, 302);
  assert.match(answer.headers.get("location"), new RegExp(`^quelvar://auth/callback\\?.*state=${state}`));
  const challenge = start.searchParams.get("code_challenge");
  const demo = standin.state.accounts.find((a) => a.email === "demo@quelvar.example");
  standin.state.identity.oauthCodes.set("c1", { accountId: demo.id, challenge });

  const second = spawnSync(programs.app, [`quelvar://auth/callback?state=${state}&code=c1`], { env, encoding: "utf8", timeout: 60_000 });
  assert.deepEqual({ status: second.status, stderr: second.stderr }, { status: 0, stderr: "" });
  await waitFrame();
  const [exchange] = standin.state.identity.exchanges;
  assert.equal(exchange.code, "c1");
  assert.equal(createHash("sha256").update(exchange.verifier).digest("base64url"), challenge);
  assert.equal(exchange.matched, true);
  assert.notEqual(await H.run(`return localStorage.getItem("movrane.authSession");`), null);
});

test("a pasted link of another sign-in is refused; the right one is taken", async () => {
  await H.run(`localStorage.removeItem("movrane.authSession"); localStorage.removeItem("movrane.accessToken"); location.reload(); return true;`);
  await waitText("Sign in to continue");
  const start = await startSso();
  const state = start.searchParams.get("redirect").split("=")[1];
  const demo = standin.state.accounts.find((a) => a.email === "demo@quelvar.example");
  standin.state.identity.oauthCodes.set("c2", { accountId: demo.id, challenge: start.searchParams.get("code_challenge") });

  await page(`type("Browser did not bring you back? Paste the sign-in link", "quelvar://auth/callback?state=0123&code=c2"); press("Continue");`);
  await waitText("This is not the sign-in link of this sign-in. Copy it from the browser tab that opened, or start again.");
  await page(`type("Browser did not bring you back? Paste the sign-in link", args[0]); press("Continue");`, `quelvar://auth/callback?state=${state}&code=c2`);
  await waitFrame();
  assert.equal(standin.state.identity.exchanges.at(-1).code, "c2");
});

test("Use Quelvar Cloud forgets the self-hosted address and the session", async () => {
  await H.run(`localStorage.removeItem("movrane.authSession"); location.reload(); return true;`);
  await waitText(`Server: 127.0.0.1:${standin.port}/api`);
  await page(`press("Change");`);
  await page(`press("Use Quelvar Cloud");`);
  await waitText("Server: Quelvar Cloud");
  assert.deepEqual(
    await H.run(`return ["quelvar.desktop.serverUrl", "movrane.authSession", "movrane.accessToken"].map((k) => localStorage.getItem(k));`),
    [null, null, null],
  );
  await waitText("Sign in to continue");
});
