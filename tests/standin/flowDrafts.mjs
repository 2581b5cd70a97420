// The stand-in's flow-drafting methods: PlanFlowDraft, BuildFlowDraft and GetFlowAISetup answer
// from the script a test puts on `state.flowDrafts`; every call is in the call log with its fields.
import { connect } from "./deps.mjs";
import { requireSignedIn as signedIn } from "./handlers.mjs";

const { Code, ConnectError } = connect;

/**
 * `plan` and `build`: lists of answers given in turn (the last one repeats), or functions of the
 * request; an answer with `error` ({code, message}) fails the call. `setup` is GetFlowAISetup's.
 */
export function seedFlowDraftState() {
  return {
    flowDrafts: {
      setup: { configured: true, provider: "anthropic:claude" },
      plan: [{ summary: "" }],
      build: [{ draftJson: '{"name":"Draft","summary":"","nodes":[],"links":[]}', provider: "anthropic:claude" }],
    },
  };
}

function next(script, request) {
  if (typeof script === "function") return script(request);
  const answer = script.length > 1 ? script.shift() : script[0];
  if (answer?.error) throw new ConnectError(answer.error.message ?? "", Code[answer.error.code] ?? Code.Internal);
  return answer ?? {};
}

/** The data handlers with the three methods added to the product's service. */
export function withFlowDraftHandlers(state, handlers) {
  const name = "movrane.quelvar.v1.QuelvarService";
  return {
    ...handlers,
    [name]: {
      ...handlers[name],
      getFlowAISetup(_req, context) {
        signedIn(state, context);
        return state.flowDrafts.setup;
      },
      planFlowDraft(req, context) {
        signedIn(state, context);
        return next(state.flowDrafts.plan, req);
      },
      buildFlowDraft(req, context) {
        signedIn(state, context);
        return next(state.flowDrafts.build, req);
      },
    },
  };
}
