// The collection file format: a collection as a set of YAML files and back, the listing filter and
// limits, and the ".quelvar/sync.yaml" settings file. Pure: nothing here reads or writes a disk.
export * from "./records";
export { slug, shortSlug, matchKey, claimUnique, type SlugKind } from "./slug";
export { isLiteralSecret, maskVariableName } from "./mask";
export { writeFileSet, byOrderThenId, maxFolderLevel, reservedTopNames, type WriteOptions, type WriteResult } from "./writer";
export {
  readFileSet,
  readForSync,
  syncIdFor,
  syncIdNamespace,
  SyncRemoteInvalidError,
  type ReadOptions,
  type ReadResult,
} from "./reader";
export { utf8Length } from "../../support/utf8";
export { filterCollectionFiles, isCollectionFile, type FilterOptions } from "./filter";
export {
  folderListingProblems,
  assertFolderListable,
  SyncFolderUnlistableError,
  listingMaxDepth,
  listingMaxFileBytes,
  type ListingProblem,
} from "./listing";
export {
  parseSyncConfig,
  layoutPath,
  syncLayouts,
  syncLayoutChoices,
  cleanSyncPath,
  isValidBranchName,
  isUuid,
  defaultSyncSettings,
  syncConfigMaxBytes,
  type SyncLayout,
  type SyncSettings,
  type SyncConfig,
  type SyncConfigProblem,
  type SyncCollectionEntry,
} from "./syncConfig";
export { upsertSyncConfigEntry, type SyncEntryInput, type UpsertResult } from "./syncUpsert";
export { compareCodeUnits } from "./yamlText";
export { settingsFromJson, settingsToJson } from "./settingsJson";
export * as formatTexts from "./strings";
