// @vitest-environment node
// Generated values: every dynamic variable drawn 1,000 times from a seeded source keeps its shape
// and range; sources of all-zero and all-one bytes reach both ends of every draw; the time values.
import { afterEach, describe, expect, it, vi } from "vitest";
import { DYNAMIC_VARIABLES, generateDynamic, isDynamic, randomInt, resolveTemplates } from ".";
import { constantSource, scriptedSource, seededSource } from "../testing/sources";
import { avatarImages, companyNames, domainWords, firstNames, lastNames, streetNames, userAgents } from "./sampleData";
import { pickLists } from "./words";

const any = (list: readonly string[]) => `(?:${list.map((item) => item.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&")).join("|")})`;
const whole = (pattern: string) => new RegExp(`^${pattern}$`);
const lorem = any(pickLists.$randomLoremWord);
const hex = (n: number) => `[0-9a-f]{${n}}`;
const uuid = `${hex(8)}-${hex(4)}-4${hex(3)}-[89ab]${hex(3)}-${hex(12)}`;

function intIn(text: string, low: number, high: number): boolean {
  return /^-?\d+$/.test(text) && Number(text) >= low && Number(text) <= high;
}

function decimalIn(text: string, decimals: number, low: number, high: number): boolean {
  return new RegExp(`^-?\\d+\\.\\d{${decimals}}$`).test(text) && Number(text) >= low && Number(text) <= high;
}

const sentence = new RegExp(`[A-Z][a-z]*(?: ${lorem}){5,11}\\.`);
function isSentence(text: string): boolean {
  return whole(sentence.source).test(text) && pickLists.$randomLoremWord.includes(text.slice(0, -1).split(" ")[0].toLowerCase());
}
function sentences(text: string, separator: RegExp, low: number, high: number): boolean {
  const parts = text.split(separator);
  return parts.length >= low && parts.length <= high && parts.every(isSentence);
}
const afterFullStop = /(?<=\.) (?=[A-Z])/;

const today = () => new Date().setHours(0, 0, 0, 0);
const longDate = /^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{2} \d{4} \d{2}:\d{2}:\d{2} GMT[+-]\d{4}( \(.+\))?$/;
function dayOffset(text: string): number {
  return Math.round((new Date(Date.parse(text)).setHours(0, 0, 0, 0) - today()) / 86_400_000);
}
function dateIn(text: string, low: number, high: number): boolean {
  return longDate.test(text) && dayOffset(text) >= low && dayOffset(text) <= high;
}

const imageCategory: Record<string, string> = {
  $randomImageUrl: "image",
  $randomAbstractImage: "abstract",
  $randomAnimalsImage: "animals",
  $randomBusinessImage: "business",
  $randomCatsImage: "cats",
  $randomCityImage: "city",
  $randomFoodImage: "food",
  $randomNightlifeImage: "nightlife",
  $randomFashionImage: "fashion",
  $randomPeopleImage: "people",
  $randomNatureImage: "nature",
  $randomSportsImage: "sports",
  $randomTransportImage: "transport",
};
function isImage(name: string, text: string): boolean {
  const match = new RegExp(`^https://picsum\\.photos/seed/${imageCategory[name]}-(\\d+)/640/480$`).exec(text);
  return match !== null && intIn(match[1], 1, 9999);
}

type Shape = RegExp | ((text: string) => boolean);
const suffix = any(pickLists.$randomDomainSuffix);
const noun = any(pickLists.$randomWord);
const shapes: Record<string, Shape> = {
  $guid: whole(uuid),
  $randomUUID: whole(uuid),
  $timestamp: /^\d{10}$/,
  $isoTimestamp: /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/,
  $randomAlphaNumeric: /^[A-Za-z0-9]$/,
  $randomPassword: /^[A-Za-z0-9]{15}$/,
  $randomBoolean: /^(true|false)$/,
  $randomInt: (t) => intIn(t, 0, 1000),
  $randomHexColor: whole(`#${hex(6)}`),
  $randomIP: (t) => t.split(".").length === 4 && t.split(".").every((part) => intIn(part, 1, 254) && !part.startsWith("0")),
  $randomIPV6: whole(`${hex(4)}(?::${hex(4)}){7}`),
  $randomMACAddress: whole(`${hex(2)}(?::${hex(2)}){5}`),
  $randomSemver: /^\d\.\d\.\d$/,
  $randomUserAgent: whole(any(userAgents)),
  $randomFirstName: whole(any(firstNames)),
  $randomLastName: whole(any(lastNames)),
  $randomFullName: whole(`${any(firstNames)} ${any(lastNames)}`),
  $randomPhoneNumber: (t) => /^\d{3}-\d{3}-\d{4}$/.test(t) && t.split("-").every((part, i) => intIn(part, [100, 100, 1000][i], [999, 999, 9999][i])),
  $randomPhoneNumberExt: (t) =>
    /^\d{2}-\d{3}-\d{3}-\d{4}$/.test(t) && t.split("-").every((part, i) => intIn(part, [10, 100, 100, 1000][i], [99, 999, 999, 9999][i])),
  $randomStreetName: whole(any(streetNames)),
  $randomStreetAddress: (t) => whole(`(\\d+) ${any(streetNames)}`).test(t) && intIn(t.split(" ")[0], 100, 99999),
  $randomLatitude: (t) => decimalIn(t, 4, -90, 90),
  $randomLongitude: (t) => decimalIn(t, 4, -180, 180),
  $randomAvatarImage: whole(any(avatarImages)),
  $randomImageDataUri: (t) =>
    t.startsWith("data:image/svg+xml;charset=UTF-8,") &&
    /^<svg [^>]*width="640" height="480"[^>]*><\/svg>$/.test(decodeURIComponent(t.slice(t.indexOf(",") + 1))) &&
    !/[<>" ]/.test(t),
  $randomBankAccount: (t) => /^\d{8}$/.test(t) && intIn(t, 10_000_000, 99_999_999),
  $randomCreditCardMask: (t) => /^\d{4}$/.test(t) && intIn(t, 1000, 9999),
  $randomBankAccountBic: /^[A-Z]{8}[A-Z0-9]{3}$/,
  $randomBankAccountIban: whole(`${any(pickLists.$randomCountryCode)}[1-9]\\d[A-Z0-9]{13,29}`),
  $randomBitcoin: /^[13][A-Z0-9]{33}$/,
  $randomCompanyName: whole(any(companyNames)),
  $randomDateFuture: (t) => dateIn(t, 1, 730),
  $randomDatePast: (t) => dateIn(t, -1825, -1),
  $randomDateRecent: (t) => dateIn(t, -30, 0),
  $randomDomainWord: whole(any(domainWords)),
  $randomDomainName: whole(`${any(domainWords)}\\.${suffix}`),
  $randomEmail: (t) => {
    const match = whole(`([a-z-]+)\\.([a-z-]+)(\\d+)@${any(domainWords)}\\.${suffix}`).exec(t);
    return match !== null && intIn(match[3], 1, 99) && firstNames.some((name) => name.toLowerCase() === match[1]);
  },
  $randomExampleEmail: (t) => {
    const match = /^([a-z0-9-]+?)(\d+)@example\.(com|net|org)$/.exec(t);
    return match !== null && intIn(match[2], 1, 99) && firstNames.some((name) => name.toLowerCase() === match[1]);
  },
  $randomUserName: (t) => {
    const match = whole(`${any(firstNames)}\\.${any(lastNames)}(\\d+)`).exec(t);
    return match !== null && intIn(match[1], 1, 99);
  },
  $randomUrl: whole(`https?://${any(domainWords)}\\.${suffix}`),
  $randomFileName: whole(`${noun}_${noun}\\.${any(pickLists.$randomFileExt)}`),
  $randomCommonFileName: whole(`${noun}_${noun}\\.${any(pickLists.$randomCommonFileExt)}`),
  $randomFilePath: whole(`/home/${noun}\\.${any(pickLists.$randomFileExt)}`),
  $randomDirectoryPath: /^(\/usr\/bin|\/root|\/usr\/local\/bin|\/var\/tmp|\/opt\/app)$/,
  $randomPrice: (t) => decimalIn(t, 2, 0, 1000) && !t.startsWith("-"),
  $randomProductName: whole(`${any(pickLists.$randomProductAdjective)} ${any(pickLists.$randomProductMaterial)} ${any(pickLists.$randomProduct)}`),
  $randomWords: whole(`${noun}(?: ${noun}){1,4}`),
  $randomPhrase: whole(
    `(You can|We should|Teams can) ${any(pickLists.$randomVerb)} the ${any(pickLists.$randomNoun)} with ${any(pickLists.$randomAdjective)} ${any(pickLists.$randomNoun)}\\.`,
  ),
  $randomLoremWords: whole(`${lorem} ${lorem} ${lorem}`),
  $randomLoremSentence: isSentence,
  $randomLoremSentences: (t) => sentences(t, afterFullStop, 2, 6),
  $randomLoremParagraph: (t) => sentences(t, afterFullStop, 3, 6),
  $randomLoremParagraphs: (t) => t.split("\n\n").length === 3 && t.split("\n\n").every((p) => sentences(p, afterFullStop, 3, 6)),
  $randomLoremText: (t) => sentences(t, afterFullStop, 4, 8),
  $randomLoremSlug: whole(`${lorem}-${lorem}-${lorem}`),
  $randomLoremLines: (t) => sentences(t, /\n/, 1, 5),
  ...Object.fromEntries(Object.keys(imageCategory).map((name) => [name, (t: string) => isImage(name, t)])),
};

function fits(shape: Shape, text: string): boolean {
  return shape instanceof RegExp ? shape.test(text) : shape(text);
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("the dynamic variable table", () => {
  it("has 118 distinct names from $guid to $randomLoremLines, each with a description", () => {
    const names = DYNAMIC_VARIABLES.map((v) => v.name);
    expect(names).toHaveLength(118);
    expect(new Set(names).size).toBe(118);
    expect(names[0]).toBe("$guid");
    expect(names[117]).toBe("$randomLoremLines");
    for (const { name, description } of DYNAMIC_VARIABLES) {
      expect(isDynamic(name)).toBe(true);
      expect(description).toMatch(/^(Random |Current |uuid-v4 |Two |Three |One )/);
    }
    expect(isDynamic("$random")).toBe(false);
    expect(isDynamic("randomInt")).toBe(false);
  });

  it("keeps the telling descriptions word for word", () => {
    const described = Object.fromEntries(DYNAMIC_VARIABLES.map((v) => [v.name, v.description]));
    expect(described).toMatchObject({
      $guid: "uuid-v4 style guid",
      $timestamp: "Current UNIX timestamp in seconds",
      $isoTimestamp: "Current ISO timestamp at UTC",
      $randomInt: "Random integer between 0 and 1000",
      $randomPassword: "Random 15-character alpha-numeric password",
      $randomPhoneNumber: "Random ten-digit phone number",
      $randomPrice: "Random price between 0.00 and 1000.00",
      $randomLoremSentences: "Two to six lorem ipsum sentences",
      $randomLoremParagraphs: "Three lorem ipsum paragraphs",
      $randomLoremLines: "One to five lorem ipsum lines",
      $randomFirstName: "Random first name",
      $randomIP: "Random IPv4 address",
      $randomCreditCardMask: "Random masked credit card number",
      $randomDateRecent: "Random recent datetime",
    });
  });

  it("holds the fixed lists as given", () => {
    expect(pickLists.$randomCurrencySymbol).toEqual(["$", "€", "zł", "£", "¥"]);
    expect(pickLists.$randomBsAdjective).toEqual(["viral", "scalable", "24/7", "cross-platform"]);
    expect(pickLists.$randomIngverb).toEqual(["synthesizing", "navigating", "backing up", "parsing"]);
    expect(pickLists.$randomMonth).toEqual(["January", "February", "March", "April", "May", "June"]);
    expect(pickLists.$randomCountryCode).toEqual(["PL", "DE", "AT", "KZ", "PT", "US"]);
    expect(pickLists.$randomDatabaseColumn).toEqual(["updatedAt", "token", "group", "user_id", "created_at"]);
    expect(companyNames[0]).toBe("Quelvar Labs");
    expect(domainWords.slice(0, 2)).toEqual(["quelvar", "example"]);
    expect(userAgents).toHaveLength(3);
    expect(userAgents[2]).toBe("Quelvar/1.0");
  });
});

describe("each generator drawn 1,000 times from a seeded source", () => {
  it("every table name has a shape here or a word list", () => {
    for (const { name } of DYNAMIC_VARIABLES) expect(name in shapes || name in pickLists, name).toBe(true);
  });

  it.each(DYNAMIC_VARIABLES.map((v) => v.name))("%s", (name) => {
    const random = Math.random;
    const mathRandom = vi.spyOn(Math, "random").mockImplementation(random);
    const source = seededSource(name.length * 7919);
    const seen = new Set<string>();
    const misfits: string[] = [];
    for (let i = 0; i < 1000; i++) {
      const value = generateDynamic(name, source);
      seen.add(value);
      if (name in shapes ? !fits(shapes[name], value) : !pickLists[name].includes(value)) misfits.push(value);
    }
    expect(misfits).toEqual([]);
    // A pick reaches every word of its list; other values vary (the data URI is fixed, times tick slowly).
    if (name in pickLists) expect(seen.size).toBe(pickLists[name].length);
    else if (!["$randomImageDataUri", "$timestamp", "$isoTimestamp"].includes(name)) expect(seen.size).toBeGreaterThan(1);
    expect(mathRandom).not.toHaveBeenCalled();
  });
});

describe("sources forcing the extremes", () => {
  const low = constantSource(0x00);
  const high = constantSource(0xff);
  it.each<[string, string, string]>([
    ["$randomInt", "0", "1000"],
    ["$randomIP", "1.1.1.1", "254.254.254.254"],
    ["$randomSemver", "0.0.0", "9.9.9"],
    ["$randomPhoneNumber", "100-100-1000", "999-999-9999"],
    ["$randomPhoneNumberExt", "10-100-100-1000", "99-999-999-9999"],
    ["$randomStreetAddress", `100 ${streetNames[0]}`, `99999 ${streetNames[3]}`],
    ["$randomLatitude", "-90.0000", "90.0000"],
    ["$randomLongitude", "-180.0000", "180.0000"],
    ["$randomBankAccount", "10000000", "99999999"],
    ["$randomCreditCardMask", "1000", "9999"],
    ["$randomPrice", "0.00", "1000.00"],
    ["$randomBankAccountIban", `PL10${"A".repeat(13)}`, `US99${"9".repeat(29)}`],
    ["$randomBitcoin", `1${"A".repeat(33)}`, `3${"9".repeat(33)}`],
    ["$randomBankAccountBic", "AAAAAAAAAAA", "ZZZZZZZZ999"],
    ["$randomAlphaNumeric", "A", "9"],
    ["$randomPassword", "A".repeat(15), "9".repeat(15)],
    ["$randomHexColor", "#000000", "#ffffff"],
    ["$randomIPV6", Array(8).fill("0000").join(":"), Array(8).fill("ffff").join(":")],
    ["$randomMACAddress", "00:00:00:00:00:00", "ff:ff:ff:ff:ff:ff"],
    ["$guid", "00000000-0000-4000-8000-000000000000", "ffffffff-ffff-4fff-bfff-ffffffffffff"],
    ["$randomBoolean", "true", "false"],
    ["$randomEmail", "anna.kowalska1@quelvar.com", "eva.tamm99@latticeworks.biz"],
    ["$randomExampleEmail", "anna1@example.com", "eva99@example.org"],
    ["$randomUserName", "Anna.Kowalska1", "Eva.Tamm99"],
    ["$randomWords", "withdrawal withdrawal", "gateway gateway gateway gateway gateway"],
    ["$randomLoremSentence", "Est est est est est est.", `Voluptatem${" voluptatem".repeat(11)}.`],
    ["$randomLoremLines", "Est est est est est est.", Array(5).fill(`Voluptatem${" voluptatem".repeat(11)}.`).join("\n")],
    ["$randomLoremSentences", "Est est est est est est. Est est est est est est.", Array(6).fill(`Voluptatem${" voluptatem".repeat(11)}.`).join(" ")],
    ["$randomImageUrl", "https://picsum.photos/seed/image-1/640/480", "https://picsum.photos/seed/image-9999/640/480"],
    ["$randomTransportImage", "https://picsum.photos/seed/transport-1/640/480", "https://picsum.photos/seed/transport-9999/640/480"],
    ["$randomCity", "Warsaw", "Tallinn"],
    ["$randomDirectoryPath", "/usr/bin", "/opt/app"],
  ])("%s", (name, lowest, highest) => {
    expect(generateDynamic(name, low)).toBe(lowest);
    expect(generateDynamic(name, high)).toBe(highest);
  });

  it.each<[string, number, number]>([
    ["$randomDateFuture", 1, 730],
    ["$randomDatePast", -1825, -1],
    ["$randomDateRecent", -30, 0],
  ])("%s moves today by %i to %i days, from 00:00:00 to 23:59:59", (name, first, last) => {
    const earliest = generateDynamic(name, low);
    const latest = generateDynamic(name, high);
    expect(dayOffset(earliest)).toBe(first);
    expect(earliest).toMatch(/ 00:00:00 GMT/);
    expect(dayOffset(latest)).toBe(last);
    expect(latest).toMatch(/ 23:59:59 GMT/);
  });
});

describe("whole-number draws", () => {
  it("draws again when a word falls in the uneven tail, so no result is favoured", () => {
    // For three results the word 0x55555555 is the one of 2^32 that would make the first result more likely.
    const source = scriptedSource([0x55555555, 0xaaaaaaab]);
    expect(randomInt(source, 0, 2)).toBe(2);
    expect(source.used()).toBe(2);
    const even = scriptedSource([0x55555555]);
    expect(randomInt(even, 0, 3)).toBe(1);
    expect(even.used()).toBe(1);
  });

  it("gives each result about as often", () => {
    const source = seededSource(12345);
    const counts = [0, 0, 0, 0, 0, 0];
    for (let i = 0; i < 60_000; i++) counts[randomInt(source, 0, 5)]++;
    for (const count of counts) expect(Math.abs(count - 10_000)).toBeLessThan(500);
  });
});

describe("the time values and the platform's generators", () => {
  it("$timestamp is whole seconds and $isoTimestamp is UTC with milliseconds", () => {
    const before = Date.now();
    const seconds = Number(generateDynamic("$timestamp"));
    const iso = generateDynamic("$isoTimestamp");
    const after = Date.now();
    expect(seconds).toBeGreaterThanOrEqual(Math.floor(before / 1000));
    expect(seconds).toBeLessThanOrEqual(Math.floor(after / 1000));
    expect(iso).toMatch(shapes.$isoTimestamp as RegExp);
    expect(Date.parse(iso)).toBeGreaterThanOrEqual(before);
    expect(Date.parse(iso)).toBeLessThanOrEqual(after);
  });

  it("$guid uses the platform's UUID generator, and the pattern over its random bytes without one", () => {
    const randomUUID = vi.spyOn(globalThis.crypto, "randomUUID");
    expect(generateDynamic("$guid")).toMatch(whole(uuid));
    expect(randomUUID).toHaveBeenCalledTimes(1);
    vi.stubGlobal("crypto", { getRandomValues: (bytes: Uint8Array) => bytes.fill(0xff) });
    expect(resolveTemplates("{{$randomUUID}}", {})).toBe("ffffffff-ffff-4fff-bfff-ffffffffffff");
  });

  it("without any random source a generated name says so", () => {
    vi.stubGlobal("crypto", undefined);
    expect(() => generateDynamic("$randomInt")).toThrow("No random source is available.");
    expect(resolveTemplates("{{x}}", { x: "1" })).toBe("1");
  });
});
