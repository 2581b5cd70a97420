// The local AI model client: the user's choice of model server and model, the address test, the
// model list, one schema-following chat on either road, and the pieces features share around it.
export * from "./settings";
export { isLocalAddress, endpointUrl } from "./address";
export { runModel, listModels, refusesFormat, type ModelPrompt, type ModelChoice } from "./run";
export { browserChain, type ChainCall, type ChainAnswer } from "./chain";
export { localModelTexts, pickerTexts } from "./strings";
export { modelPromptLoop, promptFields, hybrid, type LocalRun, type ModelPromptLoop } from "./loop";
export { LocalModelPicker, type LocalModelPickerProps } from "./LocalModelPicker";
export { localModelSupport, type LocalModelSupport } from "./support";
