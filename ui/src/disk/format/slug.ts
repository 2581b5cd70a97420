// File and directory names made from names: the slug of folders, requests and environments, the
// short slug of the monorepo layout, and the key by which names are matched.

const transliteration: Readonly<Record<string, string>> = {
  а: "a", б: "b", в: "v", г: "h", ґ: "g", д: "d", е: "e", є: "ye", ё: "yo", ж: "zh", з: "z",
  и: "y", і: "i", ї: "yi", й: "y", к: "k", л: "l", м: "m", н: "n", о: "o", п: "p", р: "r",
  с: "s", т: "t", у: "u", ў: "u", ф: "f", х: "kh", ц: "ts", ч: "ch", ш: "sh", щ: "shch", ъ: "",
  ы: "y", ь: "", э: "e", ю: "yu", я: "ya",
};

const combiningMarks = /[\u0300-\u036f]/g;
const notSlugCharacters = /[^a-z0-9]+/g;

function withoutMarks(text: string): string {
  return text.normalize("NFKD").replace(combiningMarks, "");
}

function dashed(text: string): string {
  return text.replace(notSlugCharacters, "-").replace(/^-+|-+$/g, "");
}

export type SlugKind = "folder" | "request" | "environment";

export function slug(name: string, kind: SlugKind, id: string): string {
  // Transliterate before decomposing: "й" and "ё" have entries of their own.
  let text = "";
  for (const character of name.toLowerCase()) text += transliteration[character] ?? character;
  // Compatibility forms such as "Ⅻ" decompose to capitals, hence the second lower-casing.
  text = withoutMarks(text).toLowerCase();
  text = dashed(text).slice(0, 80).replace(/-+$/, "");
  if (text !== "") return text;
  const idPart = id.toLowerCase().replace(/[^a-z0-9]/g, "").slice(0, 8);
  return `${kind}-${idPart === "" ? "item" : idPart}`;
}

/** The folder name of a collection in the monorepo layout. */
export function shortSlug(name: string): string {
  const text = dashed(withoutMarks(name).toLowerCase()).slice(0, 60);
  return text === "" ? "collection" : text;
}

/** The form in which two names count as the same. */
export function matchKey(name: string): string {
  return dashed(name.trim().toLowerCase());
}

/** `base`, else `base-2`, `base-3`, …: the first that is not taken; it is then taken. */
export function claimUnique(base: string, taken: Set<string>): string {
  let candidate = base;
  for (let n = 2; taken.has(candidate); n += 1) candidate = `${base}-${n}`;
  taken.add(candidate);
  return candidate;
}
