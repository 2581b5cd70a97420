// The listing filter in its two variants, and the limits of a linked folder's listing: depth in
// directories and size in UTF-8 bytes, each at the edge, and how the writer and the check report them.
import { describe, expect, it } from "vitest";
import { filterCollectionFiles } from "./filter";
import { utf8Length } from "../../support/utf8";
import { assertFolderListable, folderListingProblems, SyncFolderUnlistableError } from "./listing";
import { writeFileSet } from "./writer";
import { folderChain } from "./fixtures/build";

describe("filterCollectionFiles", () => {
  const paths = [
    "quelvar.yaml",
    "a/quelvar.yaml",
    "_folder.yaml",
    "a/_folder.yaml",
    "a/b/x.request.yaml",
    "x.request.yaml",
    "x.request.yml",
    "README.md",
    ".quelvar/sync.yaml",
    ".quelvar/x.request.yaml",
    "environments/dev.env.yaml",
    "environments/sub/dev.env.yaml",
    "environments/dev.yaml",
    "environments/x.request.yaml",
    ".git/x.request.yaml",
    "a/.hidden/x.request.yaml",
    "a/.x.request.yaml",
  ];
  const cases: Array<[string, boolean, boolean, string[]]> = [
    [
      "repository, environments synced",
      true,
      false,
      [
        "quelvar.yaml",
        "_folder.yaml",
        "a/_folder.yaml",
        "a/b/x.request.yaml",
        "x.request.yaml",
        "environments/dev.env.yaml",
        ".git/x.request.yaml",
        "a/.hidden/x.request.yaml",
        "a/.x.request.yaml",
      ],
    ],
    [
      "repository, environments not synced",
      false,
      false,
      ["quelvar.yaml", "_folder.yaml", "a/_folder.yaml", "a/b/x.request.yaml", "x.request.yaml", ".git/x.request.yaml", "a/.hidden/x.request.yaml", "a/.x.request.yaml"],
    ],
    [
      "folder listing: no segment beginning with a dot",
      true,
      true,
      ["quelvar.yaml", "_folder.yaml", "a/_folder.yaml", "a/b/x.request.yaml", "x.request.yaml", "environments/dev.env.yaml"],
    ],
  ];
  it.each(cases)("%s", (_, environments, folderListing, expected) => {
    expect(filterCollectionFiles(paths, { environments, folderListing })).toEqual(expected);
  });
});

describe("listing limits", () => {
  const deepPath = (directories: number) => `${Array.from({ length: directories }, (_, i) => `d${i}`).join("/")}/x.request.yaml`;

  it.each([
    [32, []],
    [33, ["more than 32 folders deep"]],
  ])("a file inside %i directories", (directories, reasons) => {
    const path = deepPath(directories);
    expect(folderListingProblems({ [path]: "id: x\n" })).toEqual(reasons.map((reason) => ({ path, reason })));
  });

  it.each([
    ["ASCII at the limit", "a".repeat(1_048_576), false],
    ["ASCII one byte over", "a".repeat(1_048_577), true],
    ["two-byte letters at the limit", "é".repeat(524_288), false],
    ["two-byte letters one byte over", `${"é".repeat(524_288)}a`, true],
    ["few characters, many bytes", "😀".repeat(262_145), true],
  ])("size: %s", (_, text, listed) => {
    expect(folderListingProblems({ "x.request.yaml": text })).toEqual(listed ? [{ path: "x.request.yaml", reason: "larger than 1 MB" }] : []);
  });

  it("counts UTF-8 bytes as an encoder does", () => {
    for (const text of ["", "abc", "é", "€", "😀", "a\ud800b", "\udc00", "x\ud83d"]) {
      expect(utf8Length(text), JSON.stringify(text)).toBe(new TextEncoder().encode(text).length);
    }
  });

  it("lists exactly the files deeper than 32 directories of a 40-level chain", () => {
    const { files } = writeFileSet(folderChain(40), { environments: false });
    const problems = folderListingProblems(files);
    const expected = Object.keys(files).filter((path) => path.split("/").length > 33);
    expect(expected).toHaveLength(16);
    expect(problems).toEqual(expected.map((path) => ({ path, reason: "more than 32 folders deep" })));
  });

  it("gives one reason line for a file that is both too deep and too large", () => {
    const path = deepPath(33);
    expect(folderListingProblems({ [path]: "b".repeat(1_048_577) })).toEqual([
      { path, reason: "more than 32 folders deep and larger than 1 MB" },
    ]);
  });

  it("warns in the writer only for a linked folder", () => {
    const chain = folderChain(33);
    expect(writeFileSet(chain, { environments: false }).warnings).toEqual([]);
    const { warnings } = writeFileSet(chain, { environments: false, folderListing: true });
    const deepest = Array.from({ length: 33 }, (_, i) => `l${i + 1}`).join("/");
    expect(warnings).toEqual([
      { kind: "not-listable", path: `${deepest}/_folder.yaml`, reason: "more than 32 folders deep" },
      { kind: "not-listable", path: `${deepest}/at-33.request.yaml`, reason: "more than 32 folders deep" },
    ]);
  });

  it("refuses a set a linked folder cannot list, naming every file", () => {
    expect(() => assertFolderListable({ "ok.request.yaml": "id: 1\n", [deepPath(32)]: "" })).not.toThrow();
    const files = { [deepPath(33)]: "", "big.request.yaml": "x".repeat(1_048_577) };
    let caught: unknown;
    try {
      assertFolderListable(files);
    } catch (error) {
      caught = error;
    }
    expect(caught).toBeInstanceOf(SyncFolderUnlistableError);
    expect((caught as Error).name).toBe("SyncFolderUnlistableError");
    expect((caught as Error).message).toBe(
      `The collection has files a linked folder cannot list: big.request.yaml (larger than 1 MB), ${deepPath(33)} (more than 32 folders deep)`,
    );
  });
});
