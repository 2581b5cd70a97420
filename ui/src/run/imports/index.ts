// The importers: a file, a pasted text or a downloaded link to a collection of the program's own
// model with a warning for every item that did not come over. Pure: nothing here saves or fetches.
export * from "./records";
export { importFile, redoHar, countScripts } from "./pipeline";
export { detectFormat, detectionRules, type DetectionRule, type Reader } from "./detect";
export { splitCurlCommands, parseShellWords, type CurlCommandText } from "./curl";
export { readLink, readDownload, dispositionFileName, linkProviders, type ImportLink, type LinkProvider, type LinkProviderId, type DownloadAnswer, type Download } from "./links";
export { uniqueCollectionName } from "./names";
export type { ReadContext, CollectionRead, EnvironmentRead, CollectionReader, EnvironmentReader } from "./reader";
export * as importTexts from "./strings";
