// Three-way merge of collection snapshots and the summaries of what a sync changed. Pure except
// the conflict view, which lives in ./ConflictList and is imported from there.
export { deepEqual } from "./equal";
export { keyedEnvironment, environmentFromKeyed, type KeyedEnvironment, type KeyedVariable } from "./keyed";
export { conflictKey, type Conflict, type MergeEntity, type Resolution, type Resolutions } from "./conflicts";
export { mergeObject, type ExpandHook, type Expansion, type ObjectMergeOptions, type ObjectMergeResult } from "./objectMerge";
export { lineMerge, lineMergeCellLimit } from "./lineMerge";
export { merge, type MergeResult } from "./merge";
export { changeList, type Change, type ChangeKind } from "./changes";
export { summaryEntries, shortName, type SummaryEntry } from "./summary";
export { settingsLabels } from "./settingsLabels";
export {
  summarySentence,
  markdownSummary,
  plainSummary,
  escapeMarkdown,
  commitMessageWithSummary,
  defaultPushMessage,
  restoreMessage,
} from "./summaryText";
export { shownValue, readTypedValue } from "./conflictValues";
export { type PlaceWord } from "./strings";
export * as mergeTexts from "./strings";
