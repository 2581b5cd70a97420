// The collection runner: lists with iterations, delays, stops and jumps; data rows; collection and
// folder runs in tree order.
export { runList, runWithData, summarise, cutIterations, cutDelay, maxJumps, type ListRun, type RunInfo, type RunSummary, type RunSummaryCounts } from "./runList";
export { treeOrder, runTarget } from "./tree";
export { runCollection, runBodyLimit, type CollectionRunInput, type CollectionRunSummary, type CollectionRunFolder, type CollectionRunRequest } from "./runCollection";
