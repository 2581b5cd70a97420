// The flow-drafting panel over a router transport, with the real local model client asking the
// fake model server: the plan and build loops and their limits per mode, the questions, the
// draft handed to the editor, and the failure texts.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { Code, ConnectError, createRouterTransport } from "@connectrpc/connect";
import type { MessageInitShape } from "@bufbuild/protobuf";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import {
  QuelvarService,
  type BuildFlowDraftRequest,
  type BuildFlowDraftResponseSchema,
  type PlanFlowDraftRequest,
  type PlanFlowDraftResponseSchema,
} from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { setClientTransport } from "../../server/clients";
import { useModelPeer } from "../../requests/localModel/testing/modelPeer";
import { localModelSupport, modelSettingsKey } from "../../requests/localModel";
import { FlowDraftPanel, type FlowDraft } from "./FlowDraftPanel";

configure({ asyncUtilTimeout: 10_000 });

type PlanAnswer = MessageInitShape<typeof PlanFlowDraftResponseSchema> | Error;
type BuildAnswer = MessageInitShape<typeof BuildFlowDraftResponseSchema> | Error;

const peer = useModelPeer();
let plans: PlanFlowDraftRequest[];
let builds: BuildFlowDraftRequest[];
let planScript: PlanAnswer[];
let buildScript: BuildAnswer[];
let setup: { configured: boolean; provider: string };
let drafts: FlowDraft[];

beforeEach(() => {
  plans = [];
  builds = [];
  drafts = [];
  setup = { configured: true, provider: "anthropic:claude" };
  planScript = [{ summary: "A plan." }];
  buildScript = [{ draftJson: '{"name":"Draft"}', provider: "anthropic:claude", warnings: ["w"] }];
  // Each list answers in turn; its last answer repeats.
  const next = <T,>(script: T[]): T => (script.length > 1 ? script.shift()! : script[0]);
  const answer = <T extends object>(value: T | Error): T => {
    if (value instanceof Error) throw value;
    return value;
  };
  setClientTransport(
    createRouterTransport(({ service }) => {
      service(QuelvarService, {
        getFlowAISetup: () => setup,
        planFlowDraft: (req) => {
          plans.push(req);
          return answer(next(planScript));
        },
        buildFlowDraft: (req) => {
          builds.push(req);
          return answer(next(buildScript));
        },
      });
    }),
  );
});
afterEach(() => {
  cleanup();
  setClientTransport(undefined);
  localStorage.clear();
});

const modelPrompt = (n: number) => ({ modelPromptSystem: `system ${n}`, modelPrompt: `prompt ${n}`, modelJsonSchema: '{"type":"object"}' });
const twoQuestions = {
  summary: "Poll the API every hour.",
  questions: [
    { id: "q1", text: "Notify by e-mail?", options: ["yes", "no"] },
    { id: "q2", text: "Which channel?", options: [] },
  ],
};

function mount(mode: "cloud" | "local" | "hybrid", { local = true, flowJson }: { local?: boolean; flowJson?: string } = {}) {
  localStorage.setItem(modelSettingsKey, JSON.stringify({ baseUrl: peer().baseUrl, mode, model: "tiny", runtime: "ollama" }));
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <FlowDraftPanel
        organizationId="org"
        workspaceId="ws"
        flowJson={flowJson}
        localModels={local ? localModelSupport : undefined}
        onDraft={(d) => drafts.push(d)}
      />
    </QueryClientProvider>,
  );
}

function describeAndPlan(text = "Watch the orders API") {
  fireEvent.change(screen.getByLabelText("Describe the flow"), { target: { value: `  ${text} ` } });
  fireEvent.click(screen.getByRole("button", { name: "Plan" }));
}

const alert = () => screen.findByRole("alert");
/** The panel's own status line (the model picker has one too). */
const panelStatus = () => document.querySelector(".flow-draft-status")?.textContent;
const chatsSystem = () => peer().chats().map((c) => (c.json as { messages: Array<{ content: string }> }).messages[0].content);

describe("FlowDraftPanel", () => {
  it("local: the plan's model prompt is run once and answered, one answer trimmed, the build local, no draft told", async () => {
    planScript = [modelPrompt(1), twoQuestions];
    buildScript = [{ draftJson: "", warnings: [] }];
    peer().reply('{"questions":"from the model"}');
    mount("local", { flowJson: '{"name":"Mine"}' });
    describeAndPlan();
    await screen.findByText("Notify by e-mail?");
    expect(screen.getByText("Poll the API every hour.")).toBeTruthy();
    expect(plans.map((p) => [p.localModel, p.modelOutput])).toEqual([
      [true, ""],
      [true, '{"questions":"from the model"}'],
    ]);
    expect(plans[0]).toMatchObject({ organizationId: "org", workspaceId: "ws", description: "Watch the orders API", flowJson: '{"name":"Mine"}' });
    expect(chatsSystem()).toEqual(["system 1"]);

    fireEvent.change(screen.getByLabelText("Your answer: Notify by e-mail?"), { target: { value: "  yes  " } });
    fireEvent.click(screen.getByRole("button", { name: "Build draft" }));
    expect((await alert()).textContent).toBe("The model could not draft a flow. Try describing it differently.");
    expect(builds).toHaveLength(1);
    expect(builds[0]).toMatchObject({ localModel: true, modelOutput: "", description: "Watch the orders API", flowJson: '{"name":"Mine"}' });
    expect(builds[0].answers.map((a) => [a.questionId, a.question, a.answer])).toEqual([["q1", "Notify by e-mail?", "yes"]]);
    // Back at the questions, nothing handed to the editor.
    expect(screen.getByText("Which channel?")).toBeTruthy();
    expect(panelStatus()).toBe("The draft failed.");
    expect(drafts).toEqual([]);
  });

  it("a picked option is the answer; skipping sends none", async () => {
    planScript = [twoQuestions];
    mount("cloud");
    describeAndPlan();
    fireEvent.click(await screen.findByLabelText("no"));
    fireEvent.click(screen.getByRole("button", { name: "Build draft" }));
    await screen.findByText("The draft is ready in the editor.");
    expect(builds[0].answers.map((a) => a.answer)).toEqual(["no"]);

    fireEvent.click(screen.getByRole("button", { name: "Draft another" }));
    fireEvent.click(screen.getByRole("button", { name: "Plan" }));
    await screen.findByText("Notify by e-mail?");
    fireEvent.click(screen.getByRole("button", { name: "Skip questions" }));
    await screen.findByText("The draft is ready in the editor.");
    expect(builds[1].answers).toEqual([]);
  });

  it("hybrid: plans with the local model, builds with the cloud", async () => {
    planScript = [modelPrompt(1), { summary: "s" }];
    buildScript = [{ ...modelPrompt(9), draftJson: '{"name":"Cloud"}', provider: "openai:gpt", warnings: [] }];
    peer().reply("{}");
    mount("hybrid");
    describeAndPlan();
    await screen.findByText("The draft is ready in the editor.");
    expect(plans.map((p) => p.localModel)).toEqual([true, true]);
    expect(builds.map((b) => [b.localModel, b.modelOutput])).toEqual([[false, ""]]);
    expect(chatsSystem()).toEqual(["system 1"]);
    expect(drafts).toEqual([{ draft: { name: "Cloud" }, provider: "openai:gpt", warnings: [] }]);
  });

  it("local: at most one local run for the plan and two for the build", async () => {
    planScript = [modelPrompt(1)];
    buildScript = [{ ...modelPrompt(2), draftJson: '{"name":"Last"}', provider: "local:tiny", warnings: ["kept"] }];
    for (let i = 0; i < 5; i += 1) peer().reply(`{"n":${i}}`);
    mount("local");
    describeAndPlan();
    await screen.findByText("The draft is ready in the editor.");
    expect(plans.map((p) => p.modelOutput)).toEqual(["", '{"n":0}']);
    expect(builds.map((b) => b.modelOutput)).toEqual(["", '{"n":1}', '{"n":2}']);
    expect(chatsSystem()).toEqual(["system 1", "system 2", "system 2"]);
    expect(drafts).toEqual([{ draft: { name: "Last" }, provider: "local:tiny", warnings: ["kept"] }]);
    expect(screen.getByText("kept")).toBeTruthy();
  });

  it("cloud: never runs the model, and says when the server has no AI provider", async () => {
    setup = { configured: false, provider: "" };
    planScript = [modelPrompt(1)];
    buildScript = [{ ...modelPrompt(2), draftJson: '{"a":1}' }];
    mount("cloud");
    await screen.findByText("AI is not set up on this server, so the cloud model can't build drafts. Choose Local to use a model on this computer.");
    describeAndPlan();
    await screen.findByText("The draft is ready in the editor.");
    expect([plans.map((p) => p.localModel), builds.map((b) => b.localModel)]).toEqual([[false], [false]]);
    expect(peer().chats()).toEqual([]);

    fireEvent.click(screen.getByLabelText(/^Local/));
    expect(screen.queryByText(/AI is not set up/)).toBeNull();
    expect(JSON.parse(localStorage.getItem(modelSettingsKey)!).mode).toBe("local");
    fireEvent.click(screen.getByLabelText(/^Hybrid/));
    expect(screen.getByText(/AI is not set up/)).toBeTruthy();
  });

  it("without local support only Cloud is offered, whatever was stored", async () => {
    mount("local", { local: false });
    await screen.findByText("Uses the model your Quelvar server is set up with (Claude or ChatGPT).");
    expect(screen.getAllByRole("radio").map((r) => (r as HTMLInputElement).value)).toEqual(["cloud"]);
    expect(screen.queryByLabelText("Model", { selector: "select" })).toBeNull();
    describeAndPlan();
    await screen.findByText("The draft is ready in the editor.");
    expect(plans[0].localModel).toBe(false);
  });

  it("offers the three modes with their texts where a local model can run", async () => {
    mount("local");
    expect(screen.getAllByRole("radio").map((r) => (r as HTMLInputElement).value)).toEqual(["cloud", "local", "hybrid"]);
    expect(screen.getByText("Runs on a model on this computer (Ollama or LM Studio). The server only writes the prompt and checks the answer.")).toBeTruthy();
    expect(screen.getByText("Your local model asks the questions; the cloud model builds the draft.")).toBeTruthy();
    await waitFor(() => expect(screen.getByLabelText("Model")).toBeTruthy());
  });

  it.each<[string, PlanAnswer[], BuildAnswer[], string, string, string]>([
    ["a plan failure with the server's text", [new ConnectError("Describe the flow first.", Code.InvalidArgument)], [], "Describe the flow first.", "Planning failed.", "Plan"],
    ["a plan failure without text", [new ConnectError("", Code.Internal)], [], "Could not plan the flow.", "Planning failed.", "Plan"],
    ["a build failure without text, no questions", [{ summary: "s" }], [new ConnectError("", Code.Unavailable)], "Could not draft the flow.", "The draft failed.", "Plan"],
    ["a build failure, questions asked", [twoQuestions], [new ConnectError("Quota used up.", Code.ResourceExhausted)], "Quota used up.", "The draft failed.", "Build draft"],
    ["a draft that does not parse, with warnings", [{ summary: "s" }], [{ draftJson: "{oops", warnings: ["The nodes did not fit.", "second"] }], "The nodes did not fit.", "The draft failed.", "Plan"],
  ])("%s", async (_, plan, build, text, status, backAt) => {
    planScript = plan;
    buildScript = build.length > 0 ? build : [{ draftJson: "{}" }];
    mount("cloud");
    describeAndPlan();
    if (backAt === "Build draft") {
      await screen.findByText("Notify by e-mail?");
      fireEvent.click(screen.getByRole("button", { name: "Build draft" }));
    }
    expect((await alert()).textContent).toBe(text);
    expect(panelStatus()).toBe(status);
    expect(screen.getByRole("button", { name: backAt })).toBeTruthy();
    expect(drafts).toEqual([]);
  });

  it("a local model failure is shown as the model's text", async () => {
    planScript = [modelPrompt(1)];
    mount("local");
    peer().reply({ status: 404, body: { error: { message: "model 'tiny' not found" } } });
    describeAndPlan();
    expect((await alert()).textContent).toBe("The local model answered 404: model 'tiny' not found");
    expect(plans).toHaveLength(1);
  });
});
