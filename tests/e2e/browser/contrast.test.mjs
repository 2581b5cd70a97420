// The sign-in screens and Home in every theme, in Chromium against the stand-in: every text on
// the rendered page reaches 4.5:1 against the background it sits on (3:1 when large). The
// worst ratio of each theme is printed.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { desktopHostScript } from "./desktop-host.mjs";
import { startRun } from "./harness.mjs";
import { sessionRecord } from "../lib/session.mjs";
import { measureTextContrast, themeIds, verdict } from "../lib/contrast.mjs";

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


async function open(theme, path = "/", { session = false, desktop = false } = {}) {
  const storage = { "quelvar.theme": theme };
  if (session) storage["movrane.authSession"] = sessionRecord();
  tab = await run.open(`${run.pageOrigin}${path}`, { storage, initScripts: desktop ? [desktopHostScript] : [] });
  await tab.page.waitForFunction((id) => document.documentElement.dataset.theme === id, theme);
  return tab.page;
}

const worst = new Map();
function check(theme, screen, results) {
  assert.ok(results.length > 3, `${theme} ${screen}: texts were found`);
  const { worst: low, failing } = verdict(results);
  const kept = worst.get(theme);
  if (!kept || low.ratio / low.needs < kept.ratio / kept.needs) worst.set(theme, { ...low, screen });
  assert.deepEqual(
    failing.map((f) => `${f.text} ${f.ratio.toFixed(2)} < ${f.needs} (${f.color} on ${f.background})`),
    [],
    `${theme} ${screen}`,
  );
}

after(() => {
  for (const [theme, w] of worst) console.log(`${theme.padEnd(22)} worst ${w.ratio.toFixed(2)}:1 (needs ${w.needs}) "${w.text}" on ${w.screen}`);
});

describe("contrast in every theme", () => {
  for (const theme of themeIds) {
    it(`${theme}: sign-in, its error line, registration and verification`, async () => {
      const page = await open(theme);
      await page.getByRole("heading", { name: "Sign in to continue" }).waitFor();
      await page.getByRole("button", { name: "Sign in", exact: true }).click();
      await page.getByText("Enter a valid email address.").waitFor();
      check(theme, "sign-in", await page.evaluate(measureTextContrast));

      await page.getByRole("button", { name: "Create a new user" }).click();
      await page.getByLabel("Email", { exact: true }).fill(`new-${theme}@example.test`);
      await page.getByLabel("Display name").fill("New Person");
      await page.getByLabel("Password", { exact: true }).fill("a-long-password");
      await page.getByLabel("First company").fill("Acme Labs");
      check(theme, "registration", await page.evaluate(measureTextContrast));
      await page.getByRole("button", { name: "Create account" }).click();
      await page.getByText("Local development code").waitFor();
      check(theme, "verification", await page.evaluate(measureTextContrast));
    });

    it(`${theme}: the reset screen and the desktop's server form`, async () => {
      const token = run.standin.identity.newResetToken("demo@quelvar.example");
      const page = await open(theme, `/?reset_password=${token}`, { desktop: true });
      await page.getByLabel("New password", { exact: true }).fill("short");
      await page.getByRole("button", { name: "Save new password" }).click();
      await page.getByText("The password must contain at least 8 characters.").waitFor();
      check(theme, "reset", await page.evaluate(measureTextContrast));

      await page.getByRole("button", { name: "Change" }).click();
      await page.getByRole("button", { name: "Connect" }).click();
      await page.getByText("Enter the server address.").waitFor();
      check(theme, "server form", await page.evaluate(measureTextContrast));
    });

    it(`${theme}: Home and the frame around it`, async () => {
      const page = await open(theme, "/", { session: true });
      await page.getByRole("button", { name: "Continue to Collections" }).waitFor();
      check(theme, "home", await page.evaluate(measureTextContrast));
    });
  }
});
