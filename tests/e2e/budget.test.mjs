// The Budget workspace in the real window: it opens from the rail, an account typed into its form
// reaches the stand-in in minor units, and the overview's total shows it.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startStandin } from "../standin/standin.mjs";
import { Harness } from "./lib/harness.mjs";
import { sessionRecord } from "./lib/session.mjs";

const workspaceId = "3f2a8c10-5b6d-4e7f-8a9b-0c1d2e3f4a5b";
let H;
let standin;

before(async () => {
  standin = await startStandin();
  const { state } = standin;
  state.tokens.add("tok");
  state.workspaces.clear();
  state.workspaces.set(workspaceId, { id: workspaceId, organizationId: "org-demo", name: "Household", description: "", ownerUserId: "user-demo" });
  state.moduleVisibility = [{ moduleId: "budget", visible: true }];
  H = await Harness.start();
  await H.signIn(standin.apiUrl, sessionRecord({ permissions: ["module:budget:view", "module:home:view"] }), workspaceId);
  await H.driver.waitFor(`return document.querySelector('.rail-button[data-module="budget"]') !== null;`);
});

after(async () => {
  await H?.stop();
  await standin?.close();
});

/** Types `text` into the form field labelled `label`, as a user would, after emptying it. */
async function typeInto(label, text) {
  const id = await H.run(`return [...document.querySelectorAll(".budget-form label")].find((l) => l.textContent === args[0])?.htmlFor ?? null;`, label);
  assert.ok(id, `a field labelled ${label}`);
  const element = await H.driver.request("POST", H.driver.sessionPath("/element"), { using: "css selector", value: `[id="${id}"]` });
  const ref = Object.values(element)[0];
  await H.driver.request("POST", H.driver.sessionPath(`/element/${ref}/clear`), {});
  await H.driver.request("POST", H.driver.sessionPath(`/element/${ref}/value`), { text });
}

test("an account added in the form is saved in minor units and counted in the total", async () => {
  await H.click('.rail-button[data-module="budget"]');
  await H.driver.waitFor(`return document.querySelector('.budget-nav button[data-section="accounts"]') !== null;`);
  await H.click('.budget-nav button[data-section="accounts"]');
  await typeInto("Name", "Holiday fund");
  await typeInto("Currency", "eur");
  await typeInto("Opening balance", "250,75");
  await H.click(".budget-form button[type=submit]");
  await H.driver.waitFor(`return document.querySelector('[data-list="accounts"] summary')?.textContent.includes("Holiday fund") === true;`);
  const sent = standin.callsTo("CreateAccount").map((c) => c.request);
  assert.deepEqual(sent, [{ organizationId: "org-demo", workspaceId, name: "Holiday fund", type: "ACCOUNT_TYPE_BANK", visibility: "ACCOUNT_VISIBILITY_SHARED_FAMILY", currencyCode: "EUR", openingBalanceMinorUnits: "25075" }]);
  await H.click('.budget-nav button[data-section="overview"]');
  const totals = await H.run(`return [...document.querySelectorAll(".budget-totals li")].map((li) => li.textContent);`);
  assert.equal(totals.length, 1);
  assert.match(totals[0], /^€\s?250\.75$|^250,75\s?€$/, "one figure, in euros, to the cent");
});
