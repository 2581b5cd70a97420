// The Scripts tab in the real window: keys typed through WebDriver open the completion list,
// Enter takes its first item, Tab indents, and Save hands the script to the server.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startStandin } from "../standin/standin.mjs";
import { demoWorkspace } from "../standin/handlers.mjs";
import { Harness } from "./lib/harness.mjs";
import { signInWindow } from "./lib/session.mjs";

let H;
let standin;
let request;

before(async () => {
  standin = await startStandin();
  standin.state.tokens.add("tok");
  const as = (method, body) => standin.as("demo@quelvar.example", method, body);
  const { collection } = await as("CreateCollection", { organizationId: "org-demo", workspaceId: demoWorkspace.id, name: "Shop" });
  ({ request } = await as("SaveRequest", {
    request: { name: "Get user", collectionId: collection.id, url: "https://api.example/users/1", method: "GET", protocol: "REQUEST_PROTOCOL_HTTP", settingsJson: "{}" },
    client: "web",
  }));
  H = await Harness.start();
  await signInWindow(H, standin.apiUrl, "/collections");
  await H.driver.waitFor(`return document.querySelector('.request-body[data-request="${request.id}"]') !== null;`);
});

after(async () => {
  await H?.stop();
  await standin?.close();
});

async function typeInto(selector, text) {
  const element = await H.driver.request("POST", H.driver.sessionPath("/element"), { using: "css selector", value: selector });
  await H.driver.request("POST", H.driver.sessionPath(`/element/${Object.values(element)[0]}/value`), { text });
}

const enter = "\uE007";
const tab = "\uE004";
const box = 'textarea[aria-label="Pre-request script"]';

test("completion, Enter and Tab with real keys; Save sends the script", async () => {
  await H.click('.editor-tab[data-tab="Scripts"]');
  await H.driver.waitFor(`return document.querySelector('${box}') !== null;`);
  await typeInto(box, "cm.env");
  await H.driver.waitFor(`return document.querySelectorAll(".script-completions [role=option]").length > 0;`);
  const labels = await H.run(`return [...document.querySelectorAll(".script-completions .completion-label")].map((n) => n.textContent);`);
  assert.deepEqual(labels.slice(0, 3), ["cm.environment.get", "cm.environment.set", "cm.environment.unset"]);
  await typeInto(box, enter);
  await typeInto(box, tab);
  assert.equal(await H.run(`return document.querySelector('${box}').value;`), 'cm.environment.get("")  ');
  assert.equal(await H.run(`return document.querySelector(".script-editor img");`), null);
  const before = standin.callsTo("SaveRequest").length;
  await H.click('.request-line button[type="submit"]');
  await H.driver.waitFor(`return document.querySelector(".collections-status")?.textContent === "Request saved.";`);
  const calls = standin.callsTo("SaveRequest");
  assert.equal(calls.length, before + 1);
  assert.equal(JSON.parse(calls.at(-1).request.request.settingsJson).http.scripts.preRequest, 'cm.environment.get("")  ');
});
