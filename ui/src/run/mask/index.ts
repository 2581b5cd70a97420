// The mask over run reports: secrets, credential headers and credential parts of URLs.
export { createMask, maskText, maskHeaderValue, maskUrlParts, isCredentialParam, type Mask } from "./mask";
