// The local AI model client: the user's choice of model server and model, the address test and
// one schema-following chat.
export * from "./settings";
export { isLocalAddress } from "./address";
export { runModel, type ModelPrompt, type ModelChoice } from "./run";
export { localModelTexts } from "./strings";
