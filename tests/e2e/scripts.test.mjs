// Scripts of the collection runner in the real window, in their sandbox beside the bridge: a script
// that never ends is cut at the 30 s deadline while the page goes on answering, Stop ends one that
// loops and the next run gets a working engine, and a script's jar writes reach the requests sent.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startRequestPeer } from "../peers/request_peer.mjs";
import { startStandin } from "../standin/standin.mjs";
import { waitUntil } from "./lib/x11.mjs";
import { chooseEnvironment, openRunner, seedCollection, seedEnvironment, startInCollections } from "./lib/runner.mjs";

let H;
let standin;
let peer;
let loops;
let jar;

const deadlineText = "The script ran longer than 30 seconds.";
const results = () => H.run(`return [...document.querySelectorAll(".runner-results > li")].map((li) => ({ status: li.dataset.status, text: li.textContent }));`);
const runState = () =>
  H.run(`return { action: document.querySelector(".runner-dialog .ask-actions button:not(.primary)")?.textContent,
                   results: document.querySelectorAll(".runner-results > li").length,
                   summary: document.querySelector(".runner-summary")?.textContent ?? null };`);
const sentTo = (url) => peer.log.filter((e) => e.url === url);

before(async () => {
  peer = await startRequestPeer();
  standin = await startStandin();
  standin.state.tokens.add("tok");
  // Loops for ever after its response, unless the environment says not to.
  loops = await seedCollection(standin, "Loops", [
    { name: "Loop", url: "{{baseUrl}}/echo?n=loop", postResponse: 'if (pm.environment.get("loop") !== "no") { while (true) {} }\npm.test("after the loop", () => {});' },
  ]);
  jar = await seedCollection(standin, "Jar", [
    { name: "Set", url: "{{baseUrl}}/echo?n=set", preRequest: 'pm.cookies.jar().set(pm.environment.get("baseUrl") + "/", "sid", "from-script");' },
    { name: "Next", url: "{{baseUrl}}/echo?n=next" },
  ]);
  seedEnvironment(standin, "env-dev", "Dev", { baseUrl: peer.url });
  seedEnvironment(standin, "env-quick", "Quick", { baseUrl: peer.url, loop: "no" });
  H = await startInCollections(standin);
});

after(async () => {
  await H?.stop();
  await standin?.close();
  await peer?.close();
});

test("a script that never ends fails at the deadline, and the page answers meanwhile", async () => {
  await openRunner(H, loops.id, "env-dev");
  await H.click(".runner-dialog .ask-actions button.primary");
  await H.driver.waitFor(`return document.querySelector(".runner-dialog .ask-actions button.primary")?.disabled === true;`);
  // The response is in, so its script is about to loop or looping: the page still runs this.
  await waitUntil("the peer has the request", () => sentTo("/echo?n=loop").length === 1);
  assert.deepEqual(await runState(), { action: "Stop", results: 0, summary: null });
  await H.driver.waitFor(`return document.querySelector(".runner-summary") !== null;`, 90);
  const [shown, ...more] = await results();
  assert.deepEqual(more, []);
  assert.equal(shown.status, "error");
  assert.ok(shown.text.includes(deadlineText), shown.text);
});

test("Stop ends a script that loops, and the next run's scripts run", async () => {
  await H.click(".runner-dialog .ask-actions button.primary");
  await waitUntil("the peer has the request again", () => sentTo("/echo?n=loop").length === 2);
  assert.equal((await runState()).action, "Stop");
  await H.click(".runner-dialog .ask-actions button:not(.primary)");
  await H.driver.waitFor(`return document.querySelector(".runner-summary") !== null;`, 90);
  const state = await runState();
  assert.ok(state.summary.includes("Stopped early."), state.summary);
  const [stopped, ...more] = await results();
  assert.deepEqual(more, []);
  assert.equal(stopped.status, "error");
  assert.ok(stopped.text.includes("The script was stopped."), stopped.text);
  assert.ok(!stopped.text.includes(deadlineText), stopped.text);

  await chooseEnvironment(H, "env-quick");
  await H.click(".runner-dialog .ask-actions button.primary");
  await H.driver.waitFor(`return document.querySelector(".runner-summary") !== null && document.querySelector(".runner-dialog .ask-actions button.primary")?.disabled === false;`, 60);
  const again = await results();
  assert.deepEqual(again.map((r) => r.status), ["passed"]);
  assert.equal(sentTo("/echo?n=loop").length, 3);
  await H.click(".runner-dialog .ask-actions button:not(.primary)");
  await H.driver.waitFor(`return document.querySelector(".runner-dialog") === null;`);
});

test("a script's jar write is replayed on the run's jar: both requests carry the cookie", async () => {
  await openRunner(H, jar.id, "env-dev");
  await H.click(".runner-dialog .ask-actions button.primary");
  await H.driver.waitFor(`return document.querySelector(".runner-summary") !== null && document.querySelectorAll(".runner-results > li").length === 2;`, 60);
  assert.deepEqual((await results()).map((r) => r.status), ["passed", "passed"]);
  assert.deepEqual(
    ["/echo?n=set", "/echo?n=next"].map((url) => sentTo(url).map((e) => e.headers.cookie)),
    [["sid=from-script"], ["sid=from-script"]],
  );
});
