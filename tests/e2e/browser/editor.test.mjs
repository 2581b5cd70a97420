// The request editor in Chromium against the stand-in: the tabs of a new draft and after a
// protocol switch, the URL and the params table, Bulk Edit, GraphQL introspection against the
// GraphQL peer (and its failures) through the server road, the variables count, SOAP operations
// from the WSDL server, the time-out field under a collection default, and docs that hold script.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startRun } from "./harness.mjs";
import { demoWorkspace } from "../../standin/handlers.mjs";
import { sessionRecord } from "../lib/session.mjs";
import { introspectionCounts, startGraphqlPeer } from "../../peers/graphql_peer.mjs";
import { startRequestPeer } from "../../peers/request_peer.mjs";
import { startWsdlPeer } from "../../peers/wsdl_peer.mjs";
import { startOAuthPeer } from "../../peers/oauth_peer.mjs";

let run;
let graphql;
let recording;
let wsdl;
let oauth;
let tab;
before(async () => {
  run = await startRun();
  [graphql, recording, wsdl, oauth] = await Promise.all([startGraphqlPeer(), startRequestPeer(), startWsdlPeer(), startOAuthPeer()]);
});
after(async () => {
  await run?.close();
  await Promise.all([graphql?.close(), recording?.close(), wsdl?.close(), oauth?.close()]);
});
beforeEach(() => {
  run.standin.reset();
  run.standin.state.tokens.add("tok");
  graphql.log.length = 0;
  wsdl.log.length = 0;
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

const org = { organizationId: "org-demo", workspaceId: demoWorkspace.id };
const as = (method, request) => run.standin.as("demo@quelvar.example", method, request);

async function collection(settings = null) {
  const { collection: made } = await as("CreateCollection", { ...org, name: "Shop" });
  // Collection settings are written by the collection's own page; here they are planted.
  if (settings) run.standin.state.collections.get(made.id).settingsJson = JSON.stringify(settings);
  return made;
}

async function saved(collectionId, request) {
  return (await as("SaveRequest", { request: { collectionId, method: "GET", settingsJson: "{}", ...request }, client: "web" })).request;
}

async function open() {
  // The server road, so no agent or extension of the machine takes part.
  tab = await run.open(`${run.pageOrigin}/collections`, { storage: { "movrane.authSession": sessionRecord({}), "quelvar.web.sendVia": "server" } });
  await tab.page.waitForSelector(".collections[data-loaded=true]");
  return tab.page;
}

async function openRequest(page, id) {
  const closed = page.locator('.tree-toggle[aria-expanded="false"]');
  while ((await closed.count()) > 0) await closed.first().click();
  await page.locator(`.tree-row[data-node-id="${id}"] .tree-label`).click();
  await page.waitForSelector(`.request-body[data-request="${id}"]`);
}

const tabs = (page) => page.locator(".editor-tab").allTextContents();
const openTab = (page) => page.locator('.editor-tab[aria-selected="true"]').textContent();
const tabButton = (page, name) => page.locator(`.editor-tab[data-tab="${name}"]`);
const url = (page) => page.getByRole("textbox", { name: "URL", exact: true });
const waitStatus = (page, text) => page.waitForFunction((want) => document.querySelector(".collections-status")?.textContent === want, text);

/** Saves and gives the settings the stand-in received. */
async function saveSettings(page) {
  const before = run.standin.callsTo("SaveRequest").length;
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await waitStatus(page, "Request saved.");
  const calls = run.standin.callsTo("SaveRequest");
  assert.equal(calls.length, before + 1);
  return { request: calls.at(-1).request.request, settings: JSON.parse(calls.at(-1).request.request.settingsJson) };
}

describe("tabs", () => {
  it("a new HTTP draft shows its tabs in order with Headers 1 and Params open; gRPC opens Message from Body", async () => {
    await collection();
    const page = await open();
    await page.getByRole("combobox", { name: "New request" }).selectOption("HTTP");
    await page.waitForSelector(".editor-tabs");
    // Each protocol's order holds among the tabs whose editors are registered.
    assert.deepEqual(await tabs(page), ["Docs", "Params", "Authorization", "Headers 1", "Body", "Scripts", "Tests", "Settings"]);
    assert.equal(await openTab(page), "Params");
    await tabButton(page, "Body").click();
    await page.getByRole("combobox", { name: "Protocol" }).selectOption("gRPC");
    assert.equal(await openTab(page), "Message");
    assert.deepEqual(await tabs(page), ["Docs", "Message", "Authorization", "Metadata", "Scripts"]);
    assert.equal(await page.locator(".unsaved-mark").count(), 1);
  });

  it("choosing GET while Body is open goes to Params", async () => {
    await collection();
    const page = await open();
    await page.getByRole("combobox", { name: "New request" }).selectOption("HTTP");
    await page.getByRole("combobox", { name: "Method" }).selectOption("POST");
    await tabButton(page, "Body").click();
    await page.getByRole("combobox", { name: "Method" }).selectOption("GET");
    assert.equal(await openTab(page), "Params");
  });
});

describe("params and headers", () => {
  it("the URL gives the params; an added row rewrites the URL, references kept", async () => {
    const shop = await collection();
    const request = await saved(shop.id, { name: "P", url: "", protocol: "REQUEST_PROTOCOL_HTTP" });
    const page = await open();
    await openRequest(page, request.id);
    await url(page).fill("{{baseUrl}}/p?a=1&b=x+y#top");
    const rows = page.locator(".kv-rows tbody tr");
    const cells = async (n) => [await rows.nth(n).getByRole("textbox", { name: "Key" }).inputValue(), await rows.nth(n).getByRole("textbox", { name: "Value" }).inputValue()];
    assert.deepEqual([await cells(0), await cells(1)], [["a", "1"], ["b", "x y"]]);
    assert.equal(await tabButton(page, "Params").textContent(), "Params 2");
    await rows.nth(2).getByRole("textbox", { name: "Key" }).fill("c");
    await rows.nth(2).getByRole("textbox", { name: "Value" }).fill("{{v}}");
    assert.equal(await url(page).inputValue(), "{{baseUrl}}/p?a=1&b=x%20y&c={{v}}#top");
    assert.equal(await tabButton(page, "Params").textContent(), "Params 3");
    // A disabled row stays when the URL is typed again.
    await rows.nth(0).getByRole("checkbox", { name: "Enabled" }).uncheck();
    await url(page).fill("{{baseUrl}}/q?b=2");
    const { settings } = await saveSettings(page);
    assert.deepEqual(settings.http.params.map((r) => [r.key, r.value, r.enabled]), [["b", "2", true], ["a", "1", false]]);
  });

  it("Bulk Edit: two lines give an enabled and a disabled header, and read back the same", async () => {
    const shop = await collection();
    const request = await saved(shop.id, { name: "H", url: "https://api.example/h", protocol: "REQUEST_PROTOCOL_HTTP" });
    const page = await open();
    await openRequest(page, request.id);
    await tabButton(page, "Headers").click();
    await page.getByRole("button", { name: "Bulk Edit" }).click();
    const text = page.getByRole("textbox", { name: "Headers as text" });
    assert.equal(await text.inputValue(), "Content-Type: application/json");
    assert.equal(await page.locator(".kv-bulk .field-hint").allTextContents().then((t) => t.join("|")), "Keys and values are separated by :|Prepend // to any row you want to add but keep disabled");
    await text.fill("Accept: text/html\n// X-Debug");
    await page.getByRole("button", { name: "Key-Value Edit" }).click();
    const rows = page.locator(".kv-rows tbody tr");
    assert.deepEqual(
      [await rows.nth(0).getByRole("textbox", { name: "Key" }).inputValue(), await rows.nth(0).getByRole("checkbox").isChecked(), await rows.nth(1).getByRole("textbox", { name: "Key" }).inputValue(), await rows.nth(1).getByRole("checkbox").isChecked()],
      ["Accept", true, "X-Debug", false],
    );
    assert.equal(await tabButton(page, "Headers").textContent(), "Headers 1");
    await page.getByRole("button", { name: "Bulk Edit" }).click();
    assert.equal(await text.inputValue(), "Accept: text/html\n// X-Debug");
  });
});

describe("GraphQL", () => {
  async function graphqlRequest(url, settings = { http: { headers: [] } }) {
    const shop = await collection();
    return saved(shop.id, { name: "G", url, protocol: "REQUEST_PROTOCOL_GRAPHQL", method: "POST", body: "{ users { name } }", settingsJson: JSON.stringify(settings) });
  }

  it("Refresh schema loads the peer's schema by introspection through the server", async () => {
    const request = await graphqlRequest(`${graphql.url}/graphql`);
    const page = await open();
    await openRequest(page, request.id);
    await tabButton(page, "Schema").click();
    assert.equal(await page.locator(".schema-summary").textContent(), "No schema saved");
    await page.getByRole("button", { name: "Refresh schema" }).click();
    await page.waitForSelector(".schema-loaded");
    const { types, directives } = introspectionCounts();
    assert.equal(await page.locator(".schema-loaded").textContent(), `Schema loaded ${types} types · ${directives} directives. Save this request to reuse the schema later.`);
    assert.equal(await tabButton(page, "Schema").getAttribute("data-mark"), "true");
    const [sent] = graphql.log;
    assert.deepEqual([sent.method, sent.headers.accept, sent.headers["content-type"]], ["POST", "application/graphql-response+json, application/json;q=0.9", "application/json; charset=utf-8"]);
    assert.match(JSON.parse(sent.body).query, /^query QuelvarIntrospection \{/);
    assert.equal(run.standin.callsTo("ExecuteHttpRequest").length, 1);
    const { settings } = await saveSettings(page);
    assert.equal(settings.graphql.schemaSource, "introspection");
    assert.equal(JSON.parse(settings.graphql.schemaDefinition).data.__schema.types.length, types);
  });

  it("introspection failures say why", async () => {
    const request = await graphqlRequest(`${recording.url}/graphql`);
    const page = await open();
    await openRequest(page, request.id);
    await tabButton(page, "Schema").click();
    for (const [target, message] of [
      [`${recording.url}/graphql`, "Introspection response does not include data.__schema."],
      ["ftp://h/graphql", "GraphQL introspection requires an http or https endpoint."],
      ["", "GraphQL endpoint URL is required before introspection."],
    ]) {
      await url(page).fill(target);
      await page.getByRole("button", { name: "Refresh schema" }).click();
      await page.waitForFunction((want) => document.querySelector(".graphql-schema [role=alert]")?.textContent === want, message);
    }
  });

  it("the variables count: [1] counts 1, {} none; the query's operations become a selector", async () => {
    const request = await graphqlRequest("https://api.example/graphql");
    const page = await open();
    await openRequest(page, request.id);
    await tabButton(page, "Variables").click();
    const variables = page.getByRole("textbox", { name: "Variables" });
    await variables.fill("[1]");
    assert.equal(await tabButton(page, "Variables").textContent(), "Variables 1");
    await variables.fill("{}");
    assert.equal(await tabButton(page, "Variables").textContent(), "Variables");
    await tabButton(page, "Query").click();
    await page.getByRole("textbox", { name: "Query" }).fill("query A { users { id } }\nquery B { users { name } }");
    const select = page.getByRole("combobox", { name: "Operation" });
    assert.deepEqual(await select.locator("option").allTextContents(), ["Select operation", "A", "B"]);
    assert.equal(await page.locator(".panel-advice").textContent(), "Select one operation to run: A, B.");
    await select.selectOption("B");
    assert.equal(await page.locator(".panel-advice").textContent(), "Running B.");
  });
});

describe("SOAP", () => {
  async function soapRequest(url = "") {
    const shop = await collection();
    return saved(shop.id, { name: "S", url, protocol: "REQUEST_PROTOCOL_SOAP", method: "POST", body: "", settingsJson: JSON.stringify({ soap: { version: "1.1" } }) });
  }
  const wsdlField = (page) => page.getByRole("textbox", { name: "WSDL URL" });
  const envelope = (page) => page.getByRole("textbox", { name: "Envelope" });

  it("the WSDL address follows the request URL", async () => {
    const request = await soapRequest();
    const page = await open();
    await openRequest(page, request.id);
    for (const [typed, shown] of [
      ["{{base}}/svc", "{{base}}/svc?wsdl"],
      ["{{base}}/svc?x=1", "{{base}}/svc?x=1&wsdl"],
      ["{{base}}/svc?wsdl", "{{base}}/svc?wsdl"],
    ]) {
      await url(page).fill(typed);
      assert.equal(await wsdlField(page).inputValue(), shown);
    }
  });

  it("Load operations lists the importing fixture by port; choosing fills the envelope and the URL", async () => {
    const request = await soapRequest();
    const page = await open();
    await openRequest(page, request.id);
    await wsdlField(page).fill(`${wsdl.url}/orders.wsdl`);
    await page.getByRole("button", { name: "Load operations" }).click();
    const select = page.getByRole("combobox", { name: "Operation" });
    await select.waitFor();
    assert.deepEqual(await select.locator("optgroup").evaluateAll((groups) => groups.map((g) => [g.label, [...g.querySelectorAll("option")].map((o) => o.textContent)])), [["OrdersPort · SOAP 1.1", ["GetOrder", "ListCategories"]]]);
    assert.deepEqual(wsdl.log.map((e) => [e.path, e.headers.accept]), ["/orders.wsdl", "/orders-abstract.wsdl", "/orders.xsd", "/common.xsd"].map((p) => [p, "text/xml, application/xml, application/wsdl+xml, */*"]));
    await select.selectOption("OrdersPort#ListCategories");
    const body = await envelope(page).inputValue();
    assert.match(body, /xmlns:ns1="urn:example:orders:messages"/);
    assert.match(body, /<!-- Category \(recursive\) -->/);
    assert.equal(await url(page).inputValue(), "http://orders.example/soap");
    let { settings } = await saveSettings(page);
    assert.deepEqual(settings.soap, { version: "1.1", action: "urn:example:orders/ListCategories", wsdlUrl: `${wsdl.url}/orders.wsdl`, operation: "OrdersPort#ListCategories" });

    // An edited envelope is replaced only when the user says so.
    await envelope(page).fill(`${body}<!-- mine -->`);
    await select.selectOption("OrdersPort#GetOrder");
    const question = page.getByRole("alertdialog");
    assert.equal(await question.locator("#ask-message").textContent(), "Replace the envelope with a sample for GetOrder?");
    await question.getByRole("button", { name: "Keep my envelope" }).click();
    assert.equal(await envelope(page).inputValue(), `${body}<!-- mine -->`);
    ({ settings } = await saveSettings(page));
    assert.deepEqual(settings.soap, { version: "1.1", action: "urn:example:orders/GetOrder", wsdlUrl: `${wsdl.url}/orders.wsdl`, operation: "OrdersPort#GetOrder" });
    await select.selectOption("OrdersPort#ListCategories");
    await page.getByRole("alertdialog").getByRole("button", { name: "Replace" }).click();
    assert.equal(await envelope(page).inputValue(), body);
  });

  it("From file reads the WSDL without following its imports, and says so", async () => {
    const request = await soapRequest();
    const page = await open();
    await openRequest(page, request.id);
    await page.locator(".file-button input[type=file]").setInputFiles(new URL("../../peers/wsdl/bindings.wsdl", import.meta.url).pathname);
    const select = page.getByRole("combobox", { name: "Operation" });
    await select.waitFor();
    assert.deepEqual(await select.locator("optgroup").evaluateAll((groups) => groups.map((g) => g.label)), ["CalcRpcPort · SOAP 1.1", "CalcSoap12Port · SOAP 1.2", "CalcLegacy · SOAP 1.1"]);
    await select.selectOption("CalcSoap12Port#Add");
    assert.match(await envelope(page).inputValue(), /<soap:Envelope xmlns:soap="http:\/\/www\.w3\.org\/2003\/05\/soap-envelope"/);
    await page.locator(".file-button input[type=file]").setInputFiles(new URL("../../peers/wsdl/orders.wsdl", import.meta.url).pathname);
    await page.locator(".wsdl-warnings summary").click();
    assert.deepEqual(await page.locator(".wsdl-warnings li").allTextContents(), ["Not loaded: orders-abstract.wsdl (open the WSDL from its URL to follow imports)."]);
    assert.equal(wsdl.log.length, 0);
    const { settings } = await saveSettings(page);
    // The file names no address: the WSDL address stays the one the request had.
    assert.deepEqual([settings.soap.version, settings.soap.operation, settings.soap.wsdlUrl], ["1.2", "CalcSoap12Port#Add", ""]);
  });

  it("a WSDL 2.0 document is refused; a chain of 31 documents stops at 30 with a warning", async () => {
    const request = await soapRequest();
    const page = await open();
    await openRequest(page, request.id);
    await wsdlField(page).fill(`${wsdl.url}/wsdl2.wsdl`);
    await page.getByRole("button", { name: "Load operations" }).click();
    await page.waitForFunction(() => document.querySelector(".soap-panel [role=alert]")?.textContent?.startsWith("WSDL 2.0"));
    assert.equal(await page.locator(".soap-panel [role=alert]").textContent(), "WSDL 2.0 is not supported yet. Use the service's WSDL 1.1 (often at ?wsdl rather than ?wsdl2).");
    await wsdlField(page).fill(`${wsdl.url}/chain.wsdl`);
    await page.getByRole("button", { name: "Load operations" }).click();
    await page.locator(".wsdl-warnings summary").click();
    assert.deepEqual(await page.locator(".wsdl-warnings li").allTextContents(), [`Not loaded: ${wsdl.url}/chain/30.xsd (more than 30 documents).`]);
    assert.equal(await page.locator(".soap-panel [role=alert]").textContent(), "The WSDL has no SOAP operations (only HTTP or MIME bindings).");
  });
});

describe("settings", () => {
  it("under a collection default of 5000 the time-out says so; 12.6 stores 13 and -4 stores 0", async () => {
    const shop = await collection({ defaultTimeoutMs: 5000 });
    const request = await saved(shop.id, { name: "T", url: "https://api.example/t", protocol: "REQUEST_PROTOCOL_HTTP" });
    const page = await open();
    await openRequest(page, request.id);
    await tabButton(page, "Settings").click();
    const field = page.getByRole("textbox", { name: "Request timeout (ms)" });
    assert.equal(await field.getAttribute("placeholder"), "Inherit collection default (5000 ms)");
    await field.fill("12.6");
    assert.equal((await saveSettings(page)).settings.http.timeoutMs, 13);
    await field.fill("-4");
    assert.equal((await saveSettings(page)).settings.http.timeoutMs, 0);
  });
});

describe("authorization", () => {
  it("Get new access token saves the token and its expiry on the request", async () => {
    oauth.reset();
    const shop = await collection();
    const request = await saved(shop.id, { name: "A", url: "https://api.example/a", protocol: "REQUEST_PROTOCOL_HTTP" });
    const page = await open();
    await openRequest(page, request.id);
    await tabButton(page, "Authorization").click();
    await page.getByRole("combobox", { name: "Authorization" }).selectOption("OAuth 2.0");
    await page.getByRole("textbox", { name: "Token URL" }).fill(`${oauth.url}/token`);
    await page.getByRole("textbox", { name: "Client ID" }).fill("cid");
    await page.getByRole("textbox", { name: "Client secret" }).fill("csecret");
    await page.getByRole("button", { name: "Get new access token" }).click();
    await page.getByText("New access token saved to this request.").waitFor();
    assert.match(await page.locator(".token-expiry").textContent(), /^Expires in (59|60) min$/);
    assert.equal(await page.getByRole("textbox", { name: "Token", exact: true }).inputValue(), "at-1");
    assert.equal(await page.locator(".auth-panel .field-hint").first().textContent(), "Sent as the Authorization header with the Bearer scheme.");
    const { settings } = await saveSettings(page);
    assert.deepEqual([settings.http.authMode, settings.http.auth.bearerToken, settings.http.auth.oauth2.refreshToken], ["OAuth 2.0", "at-1", "rt-1"]);
  });
});

describe("docs", () => {
  it("docs holding script render no event attribute, no script and no javascript: link", async () => {
    const shop = await collection();
    // Blank lines between, so each HTML piece is a block of its own and the Markdown after it renders.
    const docsMarkdown = [
      "# Notes",
      "",
      '<img src=x onerror="window.__pwned = 1">',
      "",
      "<script>window.__pwned = 2</script>",
      "",
      'Inline <img src=y onerror="window.__pwned = 4"> too.',
      "",
      "[click me](javascript:window.__pwned=3) and [site](https://example.com)",
      "",
      "| a | b |",
      "|---|---|",
      "",
      "| 1 | 2 |",
    ].join("\n");
    const request = await saved(shop.id, { name: "D", url: "https://api.example/d", protocol: "REQUEST_PROTOCOL_HTTP", docsMarkdown });
    const page = await open();
    await openRequest(page, request.id);
    await tabButton(page, "Docs").click();
    const preview = page.locator(".docs-preview");
    await preview.getByText("click me").click();
    const found = await preview.evaluate((root) => ({
      scripts: root.querySelectorAll("script").length,
      images: root.querySelectorAll("img").length,
      handlers: [...root.querySelectorAll("*")].flatMap((e) => [...e.attributes].map((a) => a.name)).filter((n) => n.startsWith("on")),
      scriptLinks: [...root.querySelectorAll("[href]")].map((e) => e.getAttribute("href")).filter((h) => !/^https?:|^mailto:/.test(h)),
      links: [...root.querySelectorAll("a")].map((a) => a.getAttribute("href")),
      rows: root.querySelectorAll("table tbody tr").length,
      pwned: window.__pwned,
    }));
    assert.deepEqual(found, { scripts: 0, images: 0, handlers: [], scriptLinks: [], links: ["https://example.com"], rows: 1, pwned: undefined });
  });
});
