// A collection or folder run: its requests in tree order through the run step, with the road
// chooser, the gRPC router, one script sandbox for the whole run and the local-model judge.
import type { CookieJar } from "../../requests/cookies/jar";
import { displayName } from "../../requests/model";
import { loadModelSettings } from "../../requests/localModel";
import { executeGrpc, route } from "../../requests/roads";
import { localModelJudge } from "../assertions/judge";
import { createScriptSandbox } from "../scripts";
import { runOne } from "../step/runOne";
import type { RequestRunResult, RunCollection, RunEnvironment, RunOptions, RunRequest, StepInputs, StepTools } from "../step/types";
import { runList, type RunSummary } from "./runList";
import { runTarget, treeOrder } from "./tree";

export const runBodyLimit = 200_000;
export const runDefaultTimeoutMs = 30_000;

export type CollectionRunRequest = RunRequest & { sortOrder: number };

export interface CollectionRunFolder {
  id: string;
  parentId: string;
  name: string;
  settingsJson: string;
  sortOrder: number;
}

export interface CollectionRunInput {
  collection: RunCollection;
  folders: readonly CollectionRunFolder[];
  requests: readonly CollectionRunRequest[];
  folderId?: string;
  environment?: RunEnvironment;
  options: RunOptions;
  dataRows?: ReadonlyArray<Readonly<Record<string, string>>>;
  jar?: CookieJar;
  signal?: AbortSignal;
  onResult?: (result: RequestRunResult) => void;
  /** Everything beside the options a step takes (time limits, scripts off, variables...). */
  inputs?: Omit<StepInputs, "jar" | "signal" | "retries">;
  /** Defaults: the road chooser, the gRPC router, a fresh sandbox, the local-model judge. */
  tools?: Partial<StepTools>;
}

export interface CollectionRunSummary extends RunSummary {
  /** Requests of protocols the runner does not send. */
  skipped: CollectionRunRequest[];
}

export async function runCollection(input: CollectionRunInput): Promise<CollectionRunSummary> {
  const { runs, skipped } = treeOrder(input.folders, input.requests, input.folderId);
  const ownSandbox = input.tools?.sandbox === undefined;
  const tools: StepTools = {
    send: (send, stream) => route(send, undefined, stream),
    grpc: (request) => executeGrpc(request),
    judge: localModelJudge(loadModelSettings()),
    ...input.tools,
    sandbox: input.tools?.sandbox ?? createScriptSandbox(),
  };
  try {
    const summary = await runList(
      {
        entries: runs,
        options: input.options,
        signal: input.signal,
        nameOf: (request) => displayName(request.name),
        onResult: input.onResult,
        wait: tools.wait,
        now: tools.now,
        run: (request, state, info, dataRow) =>
          runOne({
            defaultTimeoutMs: runDefaultTimeoutMs,
            maxBodyChars: runBodyLimit,
            ...input.inputs,
            retries: input.options.retries,
            jar: input.jar,
            signal: input.signal,
            request,
            collection: input.collection,
            folders: input.folders,
            environment: input.environment,
            state,
            dataRow,
            runInfo: info,
            tools,
          }),
      },
      input.dataRows,
    );
    return { target: runTarget(input.collection.name, input.folders, input.folderId), environment: input.environment?.name ?? "none", ...summary, skipped };
  } finally {
    if (ownSandbox) tools.sandbox.dispose();
  }
}
