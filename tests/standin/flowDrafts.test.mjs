// The stand-in's flow-drafting methods: scripted answers in turn, a scripted failure, the
// request fields in the call log, the set-up answer, reset and sign-in.
import { after, before, beforeEach, it } from "node:test";
import assert from "node:assert/strict";
import { connect } from "./deps.mjs";
import { startStandin } from "./standin.mjs";
import { failure, standinClient } from "./client.mjs";

const { Code } = connect;
let standin;
let quelvar;

before(async () => {
  standin = await startStandin();
  quelvar = standinClient(standin.apiUrl, "movrane.quelvar.v1.QuelvarService");
});
after(() => standin.close());
beforeEach(() => {
  standin.reset();
  standin.state.tokens.add("t");
});

it("answers the plan script in turn, the last answer repeating, and logs the fields", async () => {
  standin.state.flowDrafts.plan = [
    { modelPrompt: "Ask the user", modelPromptSystem: "sys", modelJsonSchema: "{}" },
    { summary: "Poll and notify", questions: [{ id: "q1", text: "How often?", options: ["hourly", "daily"] }] },
  ];
  const first = await quelvar.planFlowDraft({ organizationId: "org-demo", workspaceId: "w", description: "d", localModel: true });
  assert.equal(first.modelPrompt, "Ask the user");
  const second = await quelvar.planFlowDraft({ organizationId: "org-demo", workspaceId: "w", description: "d", localModel: true, modelOutput: "{}" });
  const third = await quelvar.planFlowDraft({ organizationId: "org-demo", description: "d" });
  for (const answer of [second, third]) {
    assert.equal(answer.summary, "Poll and notify");
    assert.deepEqual(answer.questions.map((q) => [q.id, q.text, q.options]), [["q1", "How often?", ["hourly", "daily"]]]);
  }
  assert.deepEqual(standin.callsTo("PlanFlowDraft")[1].request, {
    organizationId: "org-demo",
    workspaceId: "w",
    description: "d",
    localModel: true,
    modelOutput: "{}",
  });
});

it("answers the build script from a function of the request, and fails as scripted", async () => {
  standin.state.flowDrafts.build = (req) => ({ draftJson: JSON.stringify({ answers: req.answers.map((a) => a.answer) }), warnings: ["w1"], provider: "local" });
  const built = await quelvar.buildFlowDraft({ organizationId: "org-demo", answers: [{ questionId: "q1", question: "How often?", answer: "daily" }] });
  assert.deepEqual([JSON.parse(built.draftJson), built.warnings, built.provider], [{ answers: ["daily"] }, ["w1"], "local"]);
  assert.deepEqual(standin.callsTo("BuildFlowDraft")[0].request.answers, [{ questionId: "q1", question: "How often?", answer: "daily" }]);

  standin.state.flowDrafts.build = [{ error: { code: "FailedPrecondition", message: "No AI provider." } }];
  const error = await failure(quelvar.buildFlowDraft({ organizationId: "org-demo" }));
  assert.deepEqual([error.code, error.rawMessage], [Code.FailedPrecondition, "No AI provider."]);
});

it("answers the set-up, and every method needs a signed-in caller", async () => {
  standin.state.flowDrafts.setup = { configured: false, provider: "" };
  const setup = await quelvar.getFlowAISetup({ organizationId: "org-demo" });
  assert.deepEqual([setup.configured, setup.provider], [false, ""]);
  standin.reset();
  assert.equal((await failure(quelvar.getFlowAISetup({ organizationId: "org-demo" }))).code, Code.Unauthenticated);
  assert.equal((await failure(quelvar.planFlowDraft({}))).code, Code.Unauthenticated);
  assert.equal((await failure(quelvar.buildFlowDraft({}))).code, Code.Unauthenticated);
});
