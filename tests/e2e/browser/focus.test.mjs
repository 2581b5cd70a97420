// Keyboard and screen-reader paths in Chromium against the stand-in: where the focus lands after
// each sign-in screen switch and after the picker closes, the delete dialog keeping Tab inside,
// the picker closing when the focus leaves it, the user badge's name, a field's error read with
// the field, and Home's status when the start-up checks finish early or late (on the page clock).
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { desktopHostScript } from "./desktop-host.mjs";
import { startRun } from "./harness.mjs";
import { sessionRecord } from "../lib/session.mjs";

let run;
let tab;
before(async () => {
  run = await startRun();
});
after(() => run?.close());
beforeEach(() => {
  run.standin.reset();
  run.standin.state.tokens.add("tok");
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});


async function open(path = "/", { session = false, desktop = false, clock = false } = {}) {
  const storage = session ? { "movrane.authSession": sessionRecord() } : {};
  // A page clock must be in place before the app starts: first a file of the same origin, so the
  // stored session can be written, then the app.
  tab = await run.open(`${run.pageOrigin}${clock ? "/site.webmanifest" : path}`, { storage, initScripts: desktop ? [desktopHostScript] : [] });
  if (clock) {
    await tab.page.clock.install({ time: Date.now() });
    await tab.page.goto(`${run.pageOrigin}${path}`);
  }
  return tab.page;
}

const focused = (locator) => locator.evaluate((el) => el === document.activeElement);
async function expectFocus(page, locator, what) {
  await page.waitForFunction(() => document.activeElement !== document.body).catch(() => {});
  assert.equal(await focused(locator), true, `${what}; the focus is on ${await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 80))}`);
}

describe("focus after each sign-in screen switch", () => {
  it("lands on the new screen's first field, never on the body", async () => {
    const page = await open();
    const email = page.getByLabel("Email", { exact: true });
    const steps = [
      ["the sign-in screen", async () => {}, email],
      ["single sign-on", () => page.getByRole("button", { name: "Sign in with SSO" }).click(), page.getByLabel("Work email")],
      ["back to sign-in", () => page.getByRole("button", { name: "Back to sign in" }).click(), email],
      ["create account", () => page.getByRole("button", { name: "Create a new user" }).click(), email],
      ["back to the sign-in form", () => page.getByRole("button", { name: "I already have an account" }).click(), email],
      [
        "verification",
        async () => {
          await page.getByRole("button", { name: "Create a new user" }).click();
          await email.fill("focus@example.test");
          await page.getByLabel("Display name").fill("Focus Person");
          await page.getByLabel("Password", { exact: true }).fill("a-long-password");
          await page.getByLabel("First company").fill("Acme Labs");
          await page.getByRole("button", { name: "Create account" }).click();
          await page.getByText("Local development code").waitFor();
        },
        page.getByLabel("6-digit code"),
      ],
      ["back from verification", () => page.getByRole("button", { name: "Back to sign in" }).click(), email],
    ];
    for (const [what, act, target] of steps) {
      await act();
      await target.waitFor();
      await expectFocus(page, target, what);
    }
  });

  it("the reset screen takes it to its title, the server form to its field and back to Change", async () => {
    const token = run.standin.identity.newResetToken("demo@quelvar.example");
    const page = await open(`/?reset_password=${token}`, { desktop: true });
    const heading = page.getByRole("heading", { name: "Choose a new password" });
    await heading.waitFor();
    await expectFocus(page, heading, "the reset screen");
    await page.getByRole("button", { name: "Change" }).click();
    await expectFocus(page, page.getByLabel("Self-hosted server address"), "the server form");
    await page.getByRole("button", { name: "Cancel" }).click();
    await expectFocus(page, page.getByRole("button", { name: "Change" }), "the closed server form");
  });

  it("an invalid e-mail's error is read with its field", async () => {
    const page = await open();
    await page.getByLabel("Email", { exact: true }).fill("not-an-address");
    await page.getByRole("button", { name: "Sign in", exact: true }).click();
    const field = page.getByLabel("Email", { exact: true });
    await page.getByText("Enter a valid email address.").waitFor();
    const read = await field.evaluate((el) => ({
      invalid: el.getAttribute("aria-invalid"),
      description: (el.getAttribute("aria-describedby") ?? "").split(" ").map((id) => document.getElementById(id)?.textContent).join(" "),
    }));
    assert.deepEqual(read, { invalid: "true", description: "Enter a valid email address." });
    // A valid address takes the mark away with the message.
    await field.fill("demo@quelvar.example");
    await page.getByLabel("Password", { exact: true }).fill("short");
    await page.getByRole("button", { name: "Sign in", exact: true }).click();
    await page.getByText("Password must contain at least 8 characters.").waitFor();
    assert.equal(await field.getAttribute("aria-invalid"), null);
    assert.equal(await page.getByLabel("Password", { exact: true }).getAttribute("aria-invalid"), "true");
  });
});

describe("the frame", () => {
  it("the picker gives the focus back to its button after a choice and after Escape, and closes when the focus leaves it", async () => {
    const page = await open("/", { session: true });
    const button = page.locator(".picker-button");
    await page.waitForSelector('[data-check="workspace"][data-status="ready"]');
    await button.click();
    await expectFocus(page, page.getByPlaceholder("Search workspaces..."), "the opened picker");
    await page.locator(".picker-row").first().click();
    await page.waitForSelector(".picker-popover", { state: "detached" });
    await expectFocus(page, button, "after a choice");

    await button.click();
    await page.keyboard.press("Escape");
    await page.waitForSelector(".picker-popover", { state: "detached" });
    await expectFocus(page, button, "after Escape");

    await button.click();
    await page.getByRole("button", { name: "Sign out" }).focus();
    await page.keyboard.press("Tab");
    await page.waitForSelector(".picker-popover", { state: "detached" });
  });

  it("the delete dialog keeps Tab inside and gives the focus back on closing", async () => {
    const page = await open("/", { session: true });
    await page.waitForSelector('[data-check="workspace"][data-status="ready"]');
    await page.locator(".picker-button").click();
    const opener = page.getByRole("button", { name: "Delete workspace Demo workspace" });
    await opener.click();
    const dialog = page.getByRole("alertdialog");
    const [cancel, confirm] = [dialog.getByRole("button", { name: "Cancel" }), dialog.getByRole("button", { name: "Delete workspace" })];
    await expectFocus(page, confirm, "the opened dialog");
    const walk = [];
    for (const key of ["Tab", "Tab", "Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab"]) {
      await page.keyboard.press(key);
      walk.push(await page.evaluate(() => (document.activeElement?.closest("[role=alertdialog]") ? document.activeElement.textContent : "outside")));
    }
    assert.deepEqual(walk, ["Cancel", "Delete workspace", "Cancel", "Delete workspace", "Cancel", "Delete workspace"]);
    assert.equal(await focused(confirm), true);
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await expectFocus(page, opener, "the closed dialog");
    assert.equal(await page.locator(".picker-popover").count(), 1);
    assert.equal(await cancel.count(), 0);
  });

  it("the user badge is named by the person and says where it leads", async () => {
    const page = await open("/", { session: true });
    const badge = page.getByRole("button", { name: "Demo User, open Settings" });
    assert.equal(await badge.textContent(), "DU");
  });
});

describe("Home's status on the page clock", () => {
  it("checks complete at once: still ready after 7 s", async () => {
    const page = await open("/", { session: true, clock: true });
    await page.waitForFunction(() => document.querySelector(".home-status")?.textContent === "Your workspace is ready.");
    await page.clock.fastForward(7_000);
    assert.equal(await page.textContent(".home-status"), "Your workspace is ready.");
  });

  it("a check held for 8 s: the slow line at 6 s", async () => {
    run.standin.fault("ListWorkspaces", { delayMs: 8_000 });
    const page = await open("/", { session: true, clock: true });
    await page.waitForSelector(".home-status");
    assert.equal(await page.textContent(".home-status"), "Loading modules and synchronizing your data…");
    await page.clock.fastForward(6_000);
    await page.waitForFunction(() => document.querySelector(".home-status")?.textContent === "Some services are slow to respond. You can continue with local data.");
  });
});
