// The request editor in the real window: GraphQL introspection leaves from the host (its own
// User-Agent reaches the GraphQL peer) and never through the server.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startStandin } from "../standin/standin.mjs";
import { startGraphqlPeer, introspectionCounts } from "../peers/graphql_peer.mjs";
import { demoWorkspace } from "../standin/handlers.mjs";
import { Harness } from "./lib/harness.mjs";
import { signInWindow } from "./lib/session.mjs";

let H;
let standin;
let graphql;
let request;

before(async () => {
  standin = await startStandin();
  standin.state.tokens.add("tok");
  graphql = await startGraphqlPeer();
  const as = (method, body) => standin.as("demo@quelvar.example", method, body);
  const { collection } = await as("CreateCollection", { organizationId: "org-demo", workspaceId: demoWorkspace.id, name: "Graph" });
  ({ request } = await as("SaveRequest", {
    request: { name: "Users", collectionId: collection.id, url: `${graphql.url}/graphql`, method: "POST", protocol: "REQUEST_PROTOCOL_GRAPHQL", body: "{ users { name } }", settingsJson: JSON.stringify({ http: { headers: [] } }) },
    client: "web",
  }));
  H = await Harness.start();
  await signInWindow(H, standin.apiUrl, "/collections");
  await H.driver.waitFor(`return document.querySelector(".collections[data-loaded=true]") !== null;`);
});

after(async () => {
  await H?.stop();
  await standin?.close();
  await graphql?.close();
});

test("Refresh schema reaches the GraphQL peer from the host, with the host's User-Agent", async () => {
  // The first load opens the tree's only request.
  await H.driver.waitFor(`return document.querySelector('.request-body[data-request="${request.id}"]') !== null;`);
  await H.click('.editor-tab[data-tab="Schema"]');
  await H.click(".graphql-schema button.primary");
  await H.driver.waitFor(`return document.querySelector(".schema-loaded") !== null || document.querySelector(".graphql-schema [role=alert]") !== null;`);
  const shown = await H.run(`return document.querySelector(".schema-loaded")?.textContent ?? document.querySelector(".graphql-schema [role=alert]")?.textContent;`);
  const { types, directives } = introspectionCounts();
  assert.equal(shown, `Schema loaded ${types} types · ${directives} directives. Save this request to reuse the schema later.`);
  const [sent] = graphql.log;
  assert.deepEqual([sent.method, sent.headers["user-agent"], sent.headers["content-type"]], ["POST", "Quelvar-Desktop/1.0.1", "application/json; charset=utf-8"]);
  assert.equal(standin.callsTo("ExecuteHttpRequest").length, 0);
});
