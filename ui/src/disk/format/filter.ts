// Which paths of a repository or of a linked folder's listing are the collection's files.

export interface FilterOptions {
  /** Environments are synced: keep "environments/*.env.yaml". */
  environments: boolean;
  /** A folder's listing, where any segment beginning with "." is left out too. */
  folderListing?: boolean;
}

export function isCollectionFile(path: string, options: FilterOptions): boolean {
  const segments = path.split("/");
  if (segments[0] === ".quelvar") return false;
  if (options.folderListing && segments.some((segment) => segment.startsWith("."))) return false;
  if (segments[0] === "environments") {
    return options.environments && segments.length === 2 && segments[1].endsWith(".env.yaml");
  }
  const name = segments[segments.length - 1];
  return path === "quelvar.yaml" || name === "_folder.yaml" || name.endsWith(".request.yaml");
}

export function filterCollectionFiles(paths: readonly string[], options: FilterOptions): string[] {
  return paths.filter((path) => isCollectionFile(path, options));
}
