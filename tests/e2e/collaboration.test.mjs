// Working together from the desktop window: presence beats say client "desktop", and the share
// dialog shows the app's own quelvar://share link while the embed loads the web app's address.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, test } from "node:test";
import { startStandin } from "../standin/standin.mjs";
import { demoWorkspace } from "../standin/handlers.mjs";
import { Harness } from "./lib/harness.mjs";
import { signInWindow } from "./lib/session.mjs";

let H;
let standin;
let request;
// The hosted web app's origin the program is built with.
const webAppOrigin = /QUELVAR_WEB_AGENT_PRODUCTION_ORIGIN\s+"([^"]+)"/.exec(readFileSync(new URL("../../config/web_agent.cmake", import.meta.url), "utf8"))[1];

before(async () => {
  standin = await startStandin();
  standin.state.tokens.add("tok");
  standin.state.shareToken = "tok1";
  const as = (method, body) => standin.as("demo@quelvar.example", method, body);
  const { collection } = await as("CreateCollection", { organizationId: "org-demo", workspaceId: demoWorkspace.id, name: "Shop" });
  ({ request } = await as("SaveRequest", {
    request: { name: "Users", collectionId: collection.id, url: "https://api.example/users", method: "GET", protocol: "REQUEST_PROTOCOL_HTTP", settingsJson: "{}" },
    client: "web",
  }));
  H = await Harness.start();
  await signInWindow(H, standin.apiUrl, "/collections");
  await H.driver.waitFor(`return document.querySelector(".collections[data-loaded=true]") !== null;`);
});

after(async () => {
  await H?.stop();
  await standin?.close();
});

test("the open request's presence beat carries client desktop", async () => {
  // The first load opens the tree's only request.
  await H.driver.waitFor(`return document.querySelector('.request-body[data-request="${request.id}"]') !== null;`);
  for (let i = 0; i < 100 && !standin.callsTo("UpdatePresence").some((c) => c.request.objectId === request.id); i++) await new Promise((r) => setTimeout(r, 100));
  const beat = standin.callsTo("UpdatePresence").find((c) => c.request.objectId === request.id)?.request;
  assert.deepEqual([beat?.objectKind, beat?.state, beat?.client], ["request", "viewing", "desktop"]);
});

test("the share link is quelvar://share/{token}; the embed loads the web app's address", async () => {
  await H.click(`button[aria-label="Actions for Users"]`);
  await H.driver.waitFor(`return [...document.querySelectorAll("[role=menuitem]")].some((b) => b.textContent === "Share");`);
  await H.run(`[...document.querySelectorAll("[role=menuitem]")].find((b) => b.textContent === "Share").click(); return true;`);
  await H.driver.waitFor(`return document.querySelector("[data-share=embed]") !== null;`);
  const [link, embed] = await H.run(`return [document.querySelector("[data-share=link]").value, document.querySelector("[data-share=embed]").value];`);
  assert.equal(link, "quelvar://share/tok1");
  assert.ok(embed.startsWith(`<iframe src="${webAppOrigin}/share/tok1?embed=1" title="Quelvar request: Users"`), embed);
});
