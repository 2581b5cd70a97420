// The flow editor's AI drafting panel: a description planned by the server (with the local model
// answering the server's prompt in the local modes), the plan's questions, then the draft built
// and handed to the editor with its provider and warnings.
import { useState } from "react";
import { useMutation, useQuery } from "@tanstack/react-query";
import { quelvarClient } from "../../server/clients";
import { userTextOf } from "../../server/errors";
import {
  LocalModelPicker,
  loadModelSettings,
  localModelTexts,
  modelPromptLoop,
  promptFields,
  saveModelSettings,
  type LocalModelSupport,
  type ModelMode,
  type ModelSettings,
} from "../../requests/localModel";
import type { FlowDraftQuestion } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { flowDraftTexts as texts } from "../strings";
import "./flowDraft.css";

export interface FlowDraft {
  draft: unknown;
  provider: string;
  warnings: string[];
}

export interface FlowDraftPanelProps {
  organizationId: string;
  workspaceId: string;
  /** The flow being edited as JSON; absent for a new flow. */
  flowJson?: string;
  /** The local model client; absent where no local model can be reached. */
  localModels?: LocalModelSupport;
  onDraft(result: FlowDraft): void;
}

type Phase = "describe" | "questions" | "drafted";
const modes: ModelMode[] = ["cloud", "local", "hybrid"];

const unsupported = () => Promise.reject(localModelTexts.notAvailableHere);

function parsedDraft(text: string): unknown {
  if (text.trim() === "") return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

export function FlowDraftPanel({ organizationId, workspaceId, flowJson = "", localModels, onDraft }: FlowDraftPanelProps) {
  const [settings, setSettings] = useState<ModelSettings>(loadModelSettings);
  const mode: ModelMode = localModels ? settings.mode : "cloud";
  const [description, setDescription] = useState("");
  const [phase, setPhase] = useState<Phase>("describe");
  const [answers, setAnswers] = useState<Record<string, string>>({});
  const [failure, setFailure] = useState<{ text: string; status: string } | undefined>();
  const run = localModels?.run ?? unsupported;
  const client = quelvarClient();

  const setup = useQuery({
    queryKey: ["flow-ai-setup", organizationId],
    queryFn: () => client.getFlowAISetup({ organizationId }),
  });

  const base = () => ({ organizationId, workspaceId, description: description.trim(), flowJson });

  const build = useMutation({
    mutationFn: async (given: Array<{ questionId: string; question: string; answer: string }>) => {
      const local = mode === "local";
      const answer = await modelPromptLoop({
        call: (modelOutput) => client.buildFlowDraft({ ...base(), localModel: local, modelOutput, answers: given }),
        promptOf: promptFields,
        maxRuns: local ? 2 : 0,
        settings,
        run,
      });
      const draft = parsedDraft(answer.draftJson);
      if (draft === undefined) throw new Error(answer.warnings[0] ?? texts.noDraft);
      return { draft, provider: answer.provider, warnings: answer.warnings };
    },
    onSuccess: (result) => {
      setPhase("drafted");
      onDraft(result);
    },
    onError: (error) => setFailure({ text: userTextOf(error, texts.buildFallback), status: texts.buildFailed }),
  });

  const plan = useMutation({
    mutationFn: () => {
      const local = mode !== "cloud";
      return modelPromptLoop({
        call: (modelOutput) => client.planFlowDraft({ ...base(), localModel: local, modelOutput }),
        promptOf: promptFields,
        maxRuns: local ? 1 : 0,
        settings,
        run,
      });
    },
    onSuccess: (answer) => {
      setAnswers({});
      if (answer.questions.length === 0) build.mutate([]);
      else setPhase("questions");
    },
    onError: (error) => {
      setPhase("describe");
      setFailure({ text: userTextOf(error, texts.planFallback), status: texts.planFailed });
    },
  });

  const questions: FlowDraftQuestion[] = plan.data?.questions ?? [];
  const busy = plan.isPending || build.isPending;

  const changeSettings = (next: ModelSettings) => setSettings(next);
  const chooseMode = (next: ModelMode) => {
    const changed = { ...settings, mode: next };
    saveModelSettings(changed);
    setSettings(changed);
  };
  const startPlan = () => {
    setFailure(undefined);
    build.reset();
    plan.mutate();
  };
  const startBuild = (skip: boolean) => {
    setFailure(undefined);
    const given = skip
      ? []
      : questions
          .map((q) => ({ questionId: q.id, question: q.text, answer: (answers[q.id] ?? "").trim() }))
          .filter((a) => a.answer !== "");
    build.mutate(given);
  };

  const offered = localModels ? modes : (["cloud"] as ModelMode[]);
  const notSetUp = setup.data !== undefined && !setup.data.configured && mode !== "local";

  return (
    <section className="flow-draft" aria-label={texts.title}>
      <h2>{texts.title}</h2>
      <fieldset className="flow-draft-modes" disabled={busy}>
        <legend>{texts.modeLegend}</legend>
        {offered.map((m) => (
          <label key={m} className="flow-draft-mode">
            <input type="radio" name="flow-draft-mode" value={m} checked={mode === m} onChange={() => chooseMode(m)} />
            <span className="flow-draft-mode-label">{texts.modes[m].label}</span>
            <span className="flow-draft-mode-text">{texts.modes[m].text}</span>
          </label>
        ))}
      </fieldset>
      {mode !== "cloud" && localModels && <LocalModelPicker settings={settings} onChange={changeSettings} list={localModels.list} />}
      {notSetUp && <p className="flow-draft-notice">{texts.notSetUp}</p>}

      {phase === "describe" && (
        <div className="flow-draft-step">
          <label className="flow-draft-field">
            {texts.describe}
            <textarea value={description} placeholder={texts.describeHint} rows={5} disabled={busy} onChange={(e) => setDescription(e.target.value)} />
          </label>
          <div className="flow-draft-actions">
            <button type="button" className="primary" disabled={busy || description.trim() === ""} onClick={startPlan}>
              {texts.plan}
            </button>
          </div>
        </div>
      )}

      {plan.data && plan.data.summary !== "" && phase !== "describe" && <p className="flow-draft-summary">{plan.data.summary}</p>}

      {phase === "questions" && (
        <div className="flow-draft-step">
          <p>{texts.questionsLead}</p>
          {questions.map((q) => (
            <fieldset key={q.id} className="flow-draft-question" disabled={busy}>
              <legend>{q.text}</legend>
              {q.options.map((option) => (
                <label key={option} className="flow-draft-option">
                  <input type="radio" name={`q-${q.id}`} checked={answers[q.id] === option} onChange={() => setAnswers({ ...answers, [q.id]: option })} />
                  {option}
                </label>
              ))}
              <input aria-label={`${texts.answer}: ${q.text}`} placeholder={texts.answer} value={answers[q.id] ?? ""} onChange={(e) => setAnswers({ ...answers, [q.id]: e.target.value })} />
            </fieldset>
          ))}
          <div className="flow-draft-actions">
            <button type="button" className="primary" disabled={busy} onClick={() => startBuild(false)}>
              {texts.build}
            </button>
            <button type="button" disabled={busy} onClick={() => startBuild(true)}>
              {texts.skip}
            </button>
            <button type="button" disabled={busy} onClick={() => setPhase("describe")}>
              {texts.back}
            </button>
          </div>
        </div>
      )}

      {phase === "drafted" && (
        <div className="flow-draft-step">
          <p>{texts.drafted}</p>
          {build.data?.warnings.map((w) => (
            <p key={w} className="flow-draft-warning">
              {w}
            </p>
          ))}
          <button type="button" onClick={() => setPhase("describe")}>
            {texts.again}
          </button>
        </div>
      )}

      {failure && (
        <p className="flow-draft-error" role="alert">
          {failure.text}
        </p>
      )}
      <p className="flow-draft-status" role="status">
        {plan.isPending ? texts.planning : build.isPending ? texts.building : (failure?.status ?? "")}
      </p>
    </section>
  );
}
