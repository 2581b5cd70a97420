// The request-as-code panel in the real window: a JSON POST to the request peer shown as the
// exact cURL command, Copy puts that text on the system clipboard (pasted back into the page
// through WebDriver), and the pasted command run in bash delivers the request to the peer.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { after, before, test } from "node:test";
import { startRequestPeer } from "../peers/request_peer.mjs";
import { demoWorkspace } from "../standin/handlers.mjs";
import { startStandin } from "../standin/standin.mjs";
import { Harness } from "./lib/harness.mjs";
import { signInWindow } from "./lib/session.mjs";

let H;
let standin;
let peer;
let request;

const org = { organizationId: "org-demo", workspaceId: demoWorkspace.id };

before(async () => {
  peer = await startRequestPeer();
  standin = await startStandin();
  standin.state.tokens.add("tok");
  const as = (method, body) => standin.as("demo@quelvar.example", method, body);
  const { collection } = await as("CreateCollection", { ...org, name: "Shop" });
  const settingsJson = JSON.stringify({
    http: { bodyMode: "raw", rawFormat: "JSON", authMode: "No auth", headers: [{ id: "h1", key: "Content-Type", value: "application/json", description: "", enabled: true }] },
  });
  ({ request } = await as("SaveRequest", {
    request: { name: "Echo", collectionId: collection.id, folderId: "", url: `${peer.url}/echo`, method: "POST", body: `{"a":"it's"}`, protocol: "REQUEST_PROTOCOL_HTTP", settingsJson },
    client: "web",
  }));
  H = await Harness.start();
  await signInWindow(H, standin.apiUrl, "/collections");
  await H.driver.waitFor(`return document.querySelector(".collections[data-loaded=true]") !== null;`);
});

after(async () => {
  await H?.stop();
  await standin?.close();
  await peer?.close();
});

test("Copy gives exactly the cURL command shown, and that command delivers the request", async () => {
  // Open the collection in the tree, unless it is open already.
  await H.driver.waitFor(`document.querySelectorAll('.tree-toggle[aria-expanded="false"]').forEach((t) => t.click());
    return document.querySelector(args[0]) !== null;`.replace("args[0]", JSON.stringify(`.tree-row[data-node-id="${request.id}"]`)));
  await H.click(`.tree-row[data-node-id="${request.id}"] .tree-label`);
  await H.driver.waitFor(`return document.querySelector('.side-panel-button[data-side-panel="code"]') !== null;`);
  await H.click('.side-panel-button[data-side-panel="code"]');
  await H.driver.waitFor(`return document.querySelector(".code-snippet")?.textContent.includes("--data-raw") ?? false;`);

  const shown = await H.run(`return document.querySelector(".code-snippet").textContent;`);
  assert.equal(
    shown,
    [
      "curl --request POST \\",
      `  --url '${peer.url}/echo' \\`,
      "  --location \\",
      "  --header 'Content-Type: application/json' \\",
      "  --header 'User-Agent: Quelvar' \\",
      `  --data-raw '{"a":"it'\\''s"}'`,
    ].join("\n"),
  );

  await H.click(".code-copy");
  await H.driver.waitFor(`return document.querySelector(".code-copy").textContent === "Copied";`);
  // Paste from the system clipboard into a field of the page, as a user's Ctrl V does.
  await H.run(`const field = document.createElement("textarea");
    field.id = "paste-target";
    document.body.append(field);
    field.focus();
    return true;`);
  const control = "\uE009";
  await H.driver.request("POST", H.driver.sessionPath("/actions"), {
    actions: [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: control }, { type: "keyDown", value: "v" }, { type: "keyUp", value: "v" }, { type: "keyUp", value: control }] }],
  });
  await H.driver.request("DELETE", H.driver.sessionPath("/actions"));
  await H.driver.waitFor(`return document.getElementById("paste-target").value !== "";`);
  const pasted = await H.run(`return document.getElementById("paste-target").value;`);
  assert.equal(pasted, shown);

  const before = peer.log.length;
  // Not a blocking run: the peer answers from this process.
  await promisify(execFile)("bash", ["-c", pasted], { timeout: 30_000 });
  const [entry] = peer.log.slice(before);
  assert.equal(entry.method, "POST");
  assert.equal(entry.url, "/echo");
  assert.equal(entry.body, `{"a":"it's"}`);
  assert.equal(entry.headers["content-type"], "application/json");
  assert.equal(entry.headers["user-agent"], "Quelvar");
});
