// Fresh values of the dynamic variables: one generator per name, every draw from the given byte
// source; without one, the platform's (and its UUID generator for $guid and $randomUUID).
import {
  alphaNumeric,
  hexDigits,
  lowerLetters,
  pick,
  platformRandom,
  platformUuid,
  randomCharacters,
  randomInt,
  uuidFrom,
  type RandomSource,
} from "./random";
import { avatarImages, companyNames, domainWords, firstNames, imageHost, lastNames, streetNames, userAgents } from "./sampleData";
import {
  adjectives,
  buzzNouns,
  commonFileExtensions,
  countryCodes,
  directoryPaths,
  domainSuffixes,
  exampleSuffixes,
  fileExtensions,
  loremWords,
  nouns,
  phraseStarts,
  pickLists,
  productAdjectives,
  productMaterials,
  products,
  verbs,
} from "./words";

type Generator = (r: RandomSource, platform: boolean) => string;

function slug(text: string): string {
  return text.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-+|-+$/g, "");
}

/** A whole number divided by 10^decimals, written with exactly that many decimals. */
function fixed(whole: number, decimals: number): string {
  const scale = 10 ** decimals;
  const size = Math.abs(whole);
  const fraction = String(size % scale).padStart(decimals, "0");
  return `${whole < 0 ? "-" : ""}${Math.floor(size / scale)}.${fraction}`;
}

function repeat(count: number, make: () => string): string[] {
  return Array.from({ length: count }, make);
}

function uuid(r: RandomSource, platform: boolean): string {
  return (platform ? platformUuid() : undefined) ?? uuidFrom(r);
}

/** Today moved by a whole number of days in [from, to], at a random time of day, local time. */
function dateText(r: RandomSource, from: number, to: number): string {
  const date = new Date();
  date.setDate(date.getDate() + randomInt(r, from, to));
  date.setHours(randomInt(r, 0, 23), randomInt(r, 0, 59), randomInt(r, 0, 59), 0);
  return date.toString();
}

function loremSentence(r: RandomSource): string {
  const words = repeat(randomInt(r, 6, 12), () => pick(r, loremWords)).join(" ");
  return `${words[0].toUpperCase()}${words.slice(1)}.`;
}

function loremSentences(r: RandomSource, low: number, high: number, separator = " "): string {
  return repeat(randomInt(r, low, high), () => loremSentence(r)).join(separator);
}

function fileName(r: RandomSource, extensions: readonly string[]): string {
  return `${slug(pick(r, nouns))}_${slug(pick(r, nouns))}.${pick(r, extensions)}`;
}

const emptyImage = '<svg xmlns="http://www.w3.org/2000/svg" version="1.1" baseProfile="full" width="640" height="480"></svg>';
const imageDataUri = `data:image/svg+xml;charset=UTF-8,${encodeURIComponent(emptyImage)}`;

const imageCategories: ReadonlyArray<readonly [string, string]> = [
  ["$randomImageUrl", "image"],
  ["$randomAbstractImage", "abstract"],
  ["$randomAnimalsImage", "animals"],
  ["$randomBusinessImage", "business"],
  ["$randomCatsImage", "cats"],
  ["$randomCityImage", "city"],
  ["$randomFoodImage", "food"],
  ["$randomNightlifeImage", "nightlife"],
  ["$randomFashionImage", "fashion"],
  ["$randomPeopleImage", "people"],
  ["$randomNatureImage", "nature"],
  ["$randomSportsImage", "sports"],
  ["$randomTransportImage", "transport"],
];

const generators: Readonly<Record<string, Generator>> = {
  $guid: uuid,
  $randomUUID: uuid,
  $timestamp: () => String(Math.floor(Date.now() / 1000)),
  $isoTimestamp: () => new Date().toISOString(),
  $randomAlphaNumeric: (r) => randomCharacters(r, alphaNumeric, 1),
  $randomPassword: (r) => randomCharacters(r, alphaNumeric, 15),
  $randomBoolean: (r) => pick(r, ["true", "false"]),
  $randomInt: (r) => String(randomInt(r, 0, 1000)),
  $randomHexColor: (r) => `#${randomCharacters(r, hexDigits, 6)}`,
  $randomIP: (r) => repeat(4, () => String(randomInt(r, 1, 254))).join("."),
  $randomIPV6: (r) => repeat(8, () => randomCharacters(r, hexDigits, 4)).join(":"),
  $randomMACAddress: (r) => repeat(6, () => randomCharacters(r, hexDigits, 2)).join(":"),
  $randomSemver: (r) => repeat(3, () => String(randomInt(r, 0, 9))).join("."),
  $randomFirstName: (r) => pick(r, firstNames),
  $randomLastName: (r) => pick(r, lastNames),
  $randomFullName: (r) => `${pick(r, firstNames)} ${pick(r, lastNames)}`,
  $randomPhoneNumber: (r) => `${randomInt(r, 100, 999)}-${randomInt(r, 100, 999)}-${randomInt(r, 1000, 9999)}`,
  $randomPhoneNumberExt: (r) =>
    `${randomInt(r, 10, 99)}-${randomInt(r, 100, 999)}-${randomInt(r, 100, 999)}-${randomInt(r, 1000, 9999)}`,
  $randomStreetName: (r) => pick(r, streetNames),
  $randomStreetAddress: (r) => `${randomInt(r, 100, 99999)} ${pick(r, streetNames)}`,
  $randomLatitude: (r) => fixed(randomInt(r, -900_000, 900_000), 4),
  $randomLongitude: (r) => fixed(randomInt(r, -1_800_000, 1_800_000), 4),
  $randomAvatarImage: (r) => pick(r, avatarImages),
  $randomImageDataUri: () => imageDataUri,
  $randomBankAccount: (r) => String(randomInt(r, 10_000_000, 99_999_999)),
  $randomCreditCardMask: (r) => String(randomInt(r, 1000, 9999)),
  $randomBankAccountBic: (r) =>
    (randomCharacters(r, lowerLetters, 6) + randomCharacters(r, lowerLetters, 2) + randomCharacters(r, alphaNumeric, 3)).toUpperCase(),
  $randomBankAccountIban: (r) =>
    `${pick(r, countryCodes)}${randomInt(r, 10, 99)}${randomCharacters(r, alphaNumeric, randomInt(r, 13, 29)).toUpperCase()}`,
  $randomBitcoin: (r) => `${pick(r, ["1", "3"])}${randomCharacters(r, alphaNumeric, 33).toUpperCase()}`,
  $randomCompanyName: (r) => pick(r, companyNames),
  $randomDateFuture: (r) => dateText(r, 1, 730),
  $randomDatePast: (r) => dateText(r, -1825, -1),
  $randomDateRecent: (r) => dateText(r, -30, 0),
  $randomDomainWord: (r) => pick(r, domainWords),
  $randomDomainName: (r) => `${pick(r, domainWords)}.${pick(r, domainSuffixes)}`,
  $randomEmail: (r) =>
    `${slug(pick(r, firstNames))}.${slug(pick(r, lastNames))}${randomInt(r, 1, 99)}@${pick(r, domainWords)}.${pick(r, domainSuffixes)}`,
  $randomExampleEmail: (r) => `${slug(pick(r, firstNames))}${randomInt(r, 1, 99)}@example.${pick(r, exampleSuffixes)}`,
  $randomUserName: (r) => `${pick(r, firstNames)}.${pick(r, lastNames)}${randomInt(r, 1, 99)}`,
  $randomUrl: (r) => `${pick(r, ["http", "https"])}://${pick(r, domainWords)}.${pick(r, domainSuffixes)}`,
  $randomUserAgent: (r) => pick(r, userAgents),
  $randomFileName: (r) => fileName(r, fileExtensions),
  $randomCommonFileName: (r) => fileName(r, commonFileExtensions),
  $randomFilePath: (r) => `/home/${slug(pick(r, nouns))}.${pick(r, fileExtensions)}`,
  $randomDirectoryPath: (r) => pick(r, directoryPaths),
  $randomPrice: (r) => fixed(randomInt(r, 0, 100_000), 2),
  $randomProductName: (r) => `${pick(r, productAdjectives)} ${pick(r, productMaterials)} ${pick(r, products)}`,
  $randomWords: (r) => repeat(randomInt(r, 2, 5), () => pick(r, nouns)).join(" "),
  $randomPhrase: (r) =>
    `${pick(r, phraseStarts)} ${pick(r, verbs)} the ${pick(r, buzzNouns)} with ${pick(r, adjectives)} ${pick(r, buzzNouns)}.`,
  $randomLoremWords: (r) => repeat(3, () => pick(r, loremWords)).join(" "),
  $randomLoremSentence: (r) => loremSentence(r),
  $randomLoremSentences: (r) => loremSentences(r, 2, 6),
  $randomLoremParagraph: (r) => loremSentences(r, 3, 6),
  $randomLoremParagraphs: (r) => repeat(3, () => loremSentences(r, 3, 6)).join("\n\n"),
  $randomLoremText: (r) => loremSentences(r, 4, 8),
  $randomLoremSlug: (r) => repeat(3, () => pick(r, loremWords)).join("-"),
  $randomLoremLines: (r) => loremSentences(r, 1, 5, "\n"),
  ...Object.fromEntries(
    imageCategories.map(([name, category]): [string, Generator] => [name, (r) => `${imageHost}/seed/${category}-${randomInt(r, 1, 9999)}/640/480`]),
  ),
};

/**
 * A fresh value of a dynamic variable. With `random` every draw comes from it (so a seeded source
 * gives repeatable values, UUIDs included); without, from the platform. A name that is neither
 * generated nor listed gives itself back.
 */
export function generateDynamic(name: string, random?: RandomSource): string {
  const source = random ?? platformRandom;
  if (Object.prototype.hasOwnProperty.call(generators, name)) return generators[name](source, random === undefined);
  if (Object.prototype.hasOwnProperty.call(pickLists, name)) return pick(source, pickLists[name]);
  return name;
}
