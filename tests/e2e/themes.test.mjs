// The real window with a night theme stored: the sign-in card reads (every text at least 4.5:1
// against its background, 3:1 when large), and Home with every start-up check passed still says
// the workspace is ready after 7 s.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startStandin } from "../standin/standin.mjs";
import { measureTextContrast, verdict } from "./lib/contrast.mjs";
import { Harness } from "./lib/harness.mjs";
import { sessionRecord } from "./lib/session.mjs";
import { sleep } from "./lib/x11.mjs";

let H;
let standin;

before(async () => {
  standin = await startStandin();
  standin.state.tokens.add("tok");
  H = await Harness.start();
});

after(async () => {
  await H?.stop();
  await standin?.close();
});

test("a night theme's sign-in card, with its server line, reads", async () => {
  await H.run(
    `localStorage.setItem("quelvar.desktop.serverUrl", args[0]);
     localStorage.setItem("quelvar.theme", "night");
     localStorage.removeItem("movrane.authSession");
     location.reload();
     return true;`,
    standin.apiUrl,
  );
  await H.driver.waitFor(`return document.documentElement.dataset.theme === "night" && document.querySelector(".signin-card h1")?.textContent === "Sign in to continue";`);
  await H.driver.waitFor(`return document.querySelector(".signin-server") !== null;`);
  const results = await H.run(`return (${measureTextContrast.toString()})();`);
  const { worst, failing } = verdict(results);
  console.log(`night in the window: worst ${worst.ratio.toFixed(2)}:1 (needs ${worst.needs}) "${worst.text}"`);
  assert.ok(results.some((r) => r.text === "Sign in to continue") && results.some((r) => r.text === "Email"), "the card's texts were measured");
  assert.deepEqual(failing.map((f) => `${f.text} ${f.ratio.toFixed(2)} (${f.color} on ${f.background})`), []);
});

test("Home with every check passed still says the workspace is ready after 7 s", async () => {
  await H.run(`localStorage.setItem("movrane.authSession", args[0]); location.reload(); return true;`, sessionRecord());
  await H.driver.waitFor(`return document.querySelector(".home-status")?.textContent === "Your workspace is ready.";`);
  await sleep(7_000);
  assert.equal(await H.run(`return document.querySelector(".home-status").textContent;`), "Your workspace is ready.");
});
