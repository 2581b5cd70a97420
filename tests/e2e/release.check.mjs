// A release build of the program, started as WebDriver starts a test build: it must refuse to be
// automated. Run by tests/release/check with QUELVAR_BUILD_DIR pointing at the release build.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { freshUser, programs } from "./lib/env.mjs";
import { Driver } from "./lib/webdriver.mjs";
import { sleep, waitForWindow, windowPid } from "./lib/x11.mjs";
import { machineLock } from "../lib/machine-lock.mjs";

let user;
let driver;
let releasePorts;

before(async () => {
  // The program's web agent takes the fixed agent ports, which every checkout on this machine shares.
  releasePorts = await machineLock("web-agent-ports");
  user = freshUser({ fixedAgentPorts: true });
  driver = await Driver.start(user.env, { ownBus: true });
});

after(async () => {
  await driver?.quit();
  await user?.remove();
  releasePorts?.();
});

test("--test-mode does not allow automation in a release build", async () => {
  // A test build answers the session as soon as its page loads; a release build never does, so
  // after the window is up and a generous grace period the session must still be missing.
  const session = driver.open(programs.app).then(
    () => "session",
    (error) => `refused: ${error.message}`,
  );
  const [id] = await waitForWindow();
  const outcome = await Promise.race([session, sleep(10000).then(() => "no session")]);
  process.kill(windowPid(id));
  assert.notEqual(outcome, "session");
});
