// Contract checks against an OpenAPI 3 or Swagger 2 document: making and reading a collection's
// contract, the check of a response, the schema validator and the change report.
export type { Change, ChangeReport, CheckOutcome, CheckRequest, CheckResponse, ContractSettings, ContractTestResult, Severity } from "./types";
export { contractLimitBytes, makeContract, readContract, reduceDocument, settingsWithContract, type MadeContract } from "./make";
export { attachContractFile, isContractFile, type ContractFile } from "./attach";
export { checkContract, responseKey, matchMediaType, isJsonType } from "./check";
export { findOperation, requestPath, serverPath } from "./match";
export { validateSchema } from "./schema";
export { contractFor, contractTest, type ContractSource, type ContractStep } from "./step";
export { compareContracts } from "./compare";
export { changeSummary } from "./summary";
