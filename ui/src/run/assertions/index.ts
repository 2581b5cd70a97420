// No-code assertions: the stored record, evaluation, JSON paths, the schema subset, names and
// suggestions, and the AI check. Pure; the local-model judge lives in ./judge, which reaches the host.
export * from "./records";
export { evaluateAssertion, type ResponseFacts, type Resolve } from "./evaluate";
export { readJsonPath, type JsonPathRead } from "./jsonPath";
export { checkSchema } from "./schema";
export { assertionName, suggestAssertions, type SuggestionResponse } from "./names";
export { runAiCheck, readVerdict, verdictSchema, type Judge, type JudgeAsk, type AiCheckOptions } from "./aiCheck";
export { evaluateAssertions, type EvaluateOptions } from "./evaluateAll";
