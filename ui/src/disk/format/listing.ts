// The limits of a linked folder's listing: it reads files at most 32 directories below the listed
// directory and at most 1 MiB large and leaves the rest out silently, so a file beyond them would
// look deleted on the next read. These checks find such files before anything is written.
import { utf8Length } from "../../support/utf8";
import { compareCodeUnits } from "./yamlText";
import type { FileSet } from "./records";
import { folderUnlistableMessage, tooDeepReason, tooLargeReason } from "./strings";

export const listingMaxDepth = 32;
export const listingMaxFileBytes = 1_048_576;

export interface ListingProblem {
  path: string;
  /** What keeps the listing from holding it; two reasons are joined with " and ". */
  reason: string;
}

/** Every file of the set (paths relative to the collection's folder) that a listing would leave out. */
export function folderListingProblems(files: FileSet): ListingProblem[] {
  const problems: ListingProblem[] = [];
  for (const path of Object.keys(files).sort(compareCodeUnits)) {
    const reasons: string[] = [];
    if (path.split("/").length - 1 > listingMaxDepth) reasons.push(tooDeepReason);
    if (utf8Length(files[path]) > listingMaxFileBytes) reasons.push(tooLargeReason);
    if (reasons.length > 0) problems.push({ path, reason: reasons.join(" and ") });
  }
  return problems;
}

export class SyncFolderUnlistableError extends Error {
  readonly files: ListingProblem[];

  constructor(files: ListingProblem[]) {
    super(folderUnlistableMessage(files));
    this.name = "SyncFolderUnlistableError";
    this.files = files;
  }
}

/** Throws `SyncFolderUnlistableError` when a linked folder could not list every file of the set. */
export function assertFolderListable(files: FileSet): void {
  const problems = folderListingProblems(files);
  if (problems.length > 0) throw new SyncFolderUnlistableError(problems);
}
