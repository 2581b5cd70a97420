// Templates and the dynamic variables: pure, with randomness only from an injected byte source,
// so the script sandbox can bundle this directory as it is.
export { templateNames, resolveTemplates, generateDynamicOnly, type VariableMap } from "./templates";
export { DYNAMIC_VARIABLES, isDynamic, type DynamicVariable } from "./dynamicVariables";
export { generateDynamic } from "./generators";
export { platformRandom, randomInt, type RandomSource } from "./random";
