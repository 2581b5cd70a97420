// How the program is started and ended: the current deep link from the command line, exit with
// a code, and no automation without --test-mode.
import assert from "node:assert/strict";
import { test } from "node:test";
import { freshUser, programs } from "./lib/env.mjs";
import { Harness } from "./lib/harness.mjs";
import { Driver } from "./lib/webdriver.mjs";
import { screenshot, sleep, waitForWindow, windowPid } from "./lib/x11.mjs";

test("the first quelvar link of the command line is the current link", async () => {
  const H = await Harness.start({ args: ["https://x.test", "QUELVAR://workspaces/W", "quelvar://requests/R"] });
  try {
    assert.deepEqual(await H.invoke("plugin:deep-link|get_current"), { ok: true, value: ["quelvar://workspaces/W"] });
  } finally {
    await H.stop();
  }
});

test("plugin:process|exit ends the program with the code", async () => {
  const H = await Harness.start({ recordExit: true });
  try {
    H.invoke("plugin:process|exit", { code: 3 }).catch(() => {});
    assert.equal(await H.exitStatus(), 3);
  } finally {
    await H.stop();
  }
});

test("started without --test-mode, WebKitWebDriver gets no session", async () => {
  const user = freshUser();
  const driver = await Driver.start(user.env, { ownBus: true });
  try {
    const session = driver.open(programs.app, [], { testMode: false }).then(
      () => "session",
      (error) => `no session: ${error.message}`,
    );
    // A test build answers as soon as its page is up; this one must not, even after the page is
    // drawn and a generous grace period (a slow machine can only make this pass wrongly, never
    // fail wrongly).
    const [id] = await waitForWindow();
    screenshot(id, `${user.dirs.home}/drawn.png`);
    const outcome = await Promise.race([session, sleep(10000).then(() => "no session yet")]);
    process.kill(windowPid(id));
    assert.notEqual(outcome, "session");
  } finally {
    await driver.quit();
    await user.remove();
  }
});
