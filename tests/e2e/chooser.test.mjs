// A real mouse click on the fixture's file input opens the GTK file chooser (outside WebDriver,
// whose automation answers file choosers itself).
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { after, test } from "node:test";
import { freshUser, programs } from "./lib/env.mjs";
import { prop, run, sleep, waitForWindow } from "./lib/x11.mjs";

const user = freshUser();
const child = spawn(programs.fixture, [], { env: user.env, stdio: "ignore" });

after(async () => {
  child.kill();
  await user.remove();
});

function chooserDialogs() {
  let ids = [];
  try {
    ids = run("xdotool", ["search", "--onlyvisible", "--name", "."]).split("\n").filter(Boolean);
  } catch {}
  return ids.filter((id) => /"GtkFileChooserDialog"/.test(prop(id, "WM_WINDOW_ROLE")));
}

test("clicking the file input opens the GTK file chooser", async () => {
  const [id] = await waitForWindow();
  // The input sits at a fixed place on the probe page; click until the page is ready for it.
  for (let i = 0; i < 30 && chooserDialogs().length === 0; i++) {
    run("xdotool", ["mousemove", "--window", id, "120", "120", "click", "1"]);
    for (let j = 0; j < 10 && chooserDialogs().length === 0; j++) await sleep(100);
  }
  const dialogs = chooserDialogs();
  assert.equal(dialogs.length, 1);
  assert.match(prop(dialogs[0], "_NET_WM_WINDOW_TYPE"), /_NET_WM_WINDOW_TYPE_DIALOG/);
});
