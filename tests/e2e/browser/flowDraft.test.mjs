// The flow-drafting panel in Chromium on its test page, against the stand-in's scripted drafting
// methods and the fake model server reached by the page's own fetch (no agent, no extension):
// the local plan and build with their model calls, the questions, and the cloud mode's notice.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { startRun } from "./harness.mjs";
import { sessionRecord } from "../lib/session.mjs";
import { startModelPeer } from "../../peers/model_peer.mjs";
import { agentPorts } from "../../peers/agent-standin.mjs";
import { demoWorkspace } from "../../standin/handlers.mjs";

const seededWorkspaceId = demoWorkspace.id;

const pagePath = "src/DesktopFlowsWorkspace/ai/testing/index.html";
const shots = fileURLToPath(new URL("../../../build/screenshots/", import.meta.url));
let run, model, tab;

before(async () => {
  run = await startRun({ pages: { flowDraft: pagePath } });
  model = await startModelPeer({ models: ["tiny"] });
  mkdirSync(shots, { recursive: true });
});
after(async () => {
  await tab?.close();
  await model?.close();
  await run?.close();
});
beforeEach(() => {
  run.standin.reset();
  run.standin.state.tokens.add("tok");
  model.reset();
  model.cors = run.pageOrigin;
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

async function open(mode) {
  const settings = JSON.stringify({ baseUrl: model.baseUrl, mode, model: "tiny", runtime: "ollama" });
  // No agent of another program on this machine may answer the page.
  const routes = [[new RegExp(`^http://127\\.0\\.0\\.1:(${agentPorts.join("|")})/`), (route) => route.abort()]];
  tab = await run.open(`${run.pageOrigin}/${pagePath}?org=org-demo&workspace=${seededWorkspaceId}`, {
    storage: { "movrane.authSession": sessionRecord(), "quelvar.flows.aiModel.v1": settings },
    routes,
  });
  await tab.page.waitForSelector(".flow-draft");
  return tab.page;
}

const requests = (method) => run.standin.callsTo(method).map((c) => c.request);

describe("flow drafting in Chromium", () => {
  it("local: the server's prompts are answered by the model on this computer; no draft is told", async () => {
    const { flowDrafts } = run.standin.state;
    flowDrafts.plan = [
      { modelPromptSystem: "Plan a flow.", modelPrompt: "Ask about: orders", modelJsonSchema: '{"type":"object"}' },
      {
        summary: "Poll the orders API and notify the team.",
        questions: [
          { id: "q1", text: "Notify by e-mail?", options: ["yes", "no"] },
          { id: "q2", text: "Which channel?", options: [] },
        ],
      },
    ];
    flowDrafts.build = [{ draftJson: "", warnings: [] }];
    model.reply('{"questions":[]}');
    const page = await open("local");
    await page.waitForSelector(".local-model-picker select option[value='tiny']", { state: "attached" });
    await page.fill(".flow-draft textarea", "Watch new orders and tell the team");
    await page.click("button:has-text('Plan')");
    await page.waitForSelector("text=Notify by e-mail?");
    await page.screenshot({ path: join(shots, "flow-draft-questions.png"), fullPage: true });

    const plans = requests("PlanFlowDraft");
    assert.deepEqual(plans.map((p) => [p.localModel, p.modelOutput ?? ""]), [
      [true, ""],
      [true, '{"questions":[]}'],
    ]);
    assert.equal(plans[0].description, "Watch new orders and tell the team");
    assert.equal(plans[0].workspaceId, seededWorkspaceId);
    const chats = model.chats();
    assert.equal(chats.length, 1);
    assert.deepEqual(chats[0].json.messages.map((m) => m.content), ["Plan a flow.", 'Ask about: orders\n\nAnswer with one JSON object that follows this JSON schema, and nothing else:\n{"type":"object"}']);

    await page.fill("input[aria-label='Your answer: Notify by e-mail?']", "  yes  ");
    await page.click("button:has-text('Build draft')");
    const alert = await page.waitForSelector("[role=alert]");
    assert.equal(await alert.textContent(), "The model could not draft a flow. Try describing it differently.");
    const builds = requests("BuildFlowDraft");
    assert.equal(builds.length, 1);
    assert.equal(builds[0].localModel, true);
    assert.deepEqual(builds[0].answers, [{ questionId: "q1", question: "Notify by e-mail?", answer: "yes" }]);
    assert.deepEqual(await page.evaluate(() => window.flowDrafts), []);
    await page.screenshot({ path: join(shots, "flow-draft-no-draft.png"), fullPage: true });
  });

  it("hybrid plans locally and builds in the cloud; the draft reaches the editor", async () => {
    const { flowDrafts } = run.standin.state;
    flowDrafts.plan = [{ summary: "One step." }];
    flowDrafts.build = [{ draftJson: '{"name":"Orders","nodes":[],"links":[]}', provider: "anthropic:claude", warnings: ["One node was left out."] }];
    const page = await open("hybrid");
    await page.fill(".flow-draft textarea", "Orders");
    await page.click("button:has-text('Plan')");
    await page.waitForSelector("text=The draft is ready in the editor.");
    assert.deepEqual([requests("PlanFlowDraft")[0].localModel, requests("BuildFlowDraft")[0].localModel ?? false], [true, false]);
    assert.deepEqual(await page.evaluate(() => window.flowDrafts), [
      { draft: { name: "Orders", nodes: [], links: [] }, provider: "anthropic:claude", warnings: ["One node was left out."] },
    ]);
  });

  it("cloud on a server without an AI provider says so", async () => {
    run.standin.state.flowDrafts.setup = { configured: false, provider: "" };
    const page = await open("cloud");
    const notice = await page.waitForSelector(".flow-draft-notice");
    assert.equal(await notice.textContent(), "AI is not set up on this server, so the cloud model can't build drafts. Choose Local to use a model on this computer.");
    assert.equal(requests("GetFlowAISetup").length, 1);
    await page.screenshot({ path: join(shots, "flow-draft-cloud.png"), fullPage: true });
  });
});
