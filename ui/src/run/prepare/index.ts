// Request preparation around the pre-request scripts: effective settings, preparation,
// finalisation and validation. The run step and the editor's Send both go through these.
export { effectiveSettings, type EffectiveSettings } from "./settings";
export { prepareRequest, apiKeyQueryParamId, type PrepareInput, type PreparedRequest, type HeaderTemplate, type StoredRequestParts } from "./prepare";
export { finaliseRequest, type FinaliseInput, type FinalisedRequest } from "./finalise";
export { validatePrepared, type ValidationFailure } from "./validate";
export { bodyBytes, formPairs, boundaryPrefix } from "./body";
