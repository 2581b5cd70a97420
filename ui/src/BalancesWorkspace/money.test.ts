// The money rules as tables: amount texts, formatting in two locales and for codes Intl refuses,
// currency codes and their fallbacks, the kind switch, progress, totals, colours and UTC dates.
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  budgetProgress,
  currencyOrFallback,
  filterColour,
  formatAmount,
  isCryptoAccount,
  isValidCurrency,
  minorToDecimal,
  monthUtc,
  normaliseCurrency,
  parseAmount,
  switchAccountKind,
  todayUtc,
} from "./money";

const refused = { ok: false, error: "Amount must be a decimal number with up to 2 fractional digits." };

describe("parseAmount", () => {
  it.each([
    ["12,5", 1250n],
    ["-0.07", -7n],
    ["1,5", 150n],
    ["-3", -300n],
    [" 7 ", 700n],
    ["5.", 500n],
    ["0.00", 0n],
    ["92233720368547758.07", 9223372036854775807n],
    ["-92233720368547758.08", -9223372036854775808n],
    ["123456789012345.99", 12345678901234599n],
  ])("%j is %s", (text, minor) => expect(parseAmount(text)).toEqual({ ok: true, minor }));

  it.each([["1.234"], ["+5"], [".5"], ["1 000"], ["1,000.5"], [""], ["-"], ["1e3"], ["92233720368547758.08"], ["-92233720368547758.09"], ["abc"]])(
    "%j is refused",
    (text) => expect(parseAmount(text)).toEqual(refused),
  );

  it.each([
    [0n, "0.00"],
    [7n, "0.07"],
    [-7n, "-0.07"],
    [150n, "1.50"],
    [-9223372036854775808n, "-92233720368547758.08"],
  ])("%s minor units read %s", (minor, text) => expect(minorToDecimal(minor)).toBe(text));
});

describe("formatAmount", () => {
  it.each([
    [15000n, "EUR", "en-US", "€150.00"],
    [2000n, "PLN", "en-US", "PLN\u00a020.00"],
    [15000n, "eur", "de-DE", "150,00\u00a0€"],
    [123456789n, "USD", "de-DE", "1.234.567,89\u00a0$"],
    [9223372036854775807n, "USD", "en-US", "$92,233,720,368,547,758.07"],
    [150n, "USDT", "en-US", "1.50 USDT"],
    [150n, "BTC", "en-US", "BTC\u00a01.50"],
    [150n, "e", "en-US", "$1.50"],
    [-7n, "EUR", "en-US", "-€0.07"],
  ])("%s %s in %s reads %j", (minor, code, locale, text) => expect(formatAmount(minor, code, locale)).toBe(text));
});

describe("currency codes", () => {
  it.each([
    ["eur!", false, "EUR", true],
    ["btc-usd", true, "BTCUSD", true],
    ["btc-usd", false, "BTC", true],
    ["usdt", true, "USDT", true],
    ["usdt", false, "USD", true],
    ["e", false, "E", false],
    ["e", true, "E", false],
    ["a1b2c3d4e5f6g7", true, "A1B2C3D4E5F6", true],
  ])("%j as crypto %s normalises to %j, valid %s", (code, crypto, normal, valid) => {
    expect(normaliseCurrency(code, { crypto })).toBe(normal);
    expect(isValidCurrency(normal, { crypto })).toBe(valid);
  });

  it.each([
    ["eur", "PLN", false, "EUR"],
    ["", "PLN", false, "PLN"],
    ["x", "usdt", false, "USDT"],
    ["", "eth", true, "ETH"],
    ["!", "?", false, "USD"],
  ])("%j with fallback %j (crypto account %s) is %j", (code, fallback, crypto, result) => expect(currencyOrFallback(code, fallback, crypto)).toBe(result));

  it("counts crypto and investment accounts as crypto", () => {
    expect([1, 2, 3, 4, 5, 6].map(isCryptoAccount)).toEqual([false, false, false, false, true, true]);
  });
});

describe("switchAccountKind", () => {
  const full = [
    { code: "PLN", kind: 1 },
    { code: "EUR", kind: 1 },
    { code: "BTC", kind: 2 },
    { code: "USDT", kind: 2 },
  ];
  it.each([
    ["usdt to bank, no fiat USDT", "usdt", 1, full, "PLN"],
    // Cut to three letters it would be a listed fiat code, yet the typed code is not a fiat one.
    ["usdt to bank with USD listed", "usdt", 1, [...full, { code: "USD", kind: 1 }], "PLN"],
    ["an empty catalogue does not cut usdt to USD", "usdt", 1, [], "PLN"],
    ["EUR to savings keeps it", "EUR", 4, full, "EUR"],
    ["EUR to crypto, not listed as crypto", "EUR", 5, full, "BTC"],
    ["USDT to investment keeps it", "USDT", 6, full, "USDT"],
    ["an empty catalogue keeps a valid code", "usdt", 5, [], "USDT"],
    ["an empty catalogue, invalid code", "x", 1, [], "PLN"],
    ["no PLN listed: the first fiat in served order", "xyz", 1, [{ code: "GBP", kind: 1 }, { code: "EUR", kind: 1 }], "GBP"],
    ["no BTC listed: the first crypto", "EUR", 5, [{ code: "ETH", kind: 2 }, { code: "SOL", kind: 2 }], "ETH"],
    ["nothing of the kind listed", "EUR", 5, [{ code: "EUR", kind: 1 }], "BTC"],
  ] as const)("%s", (_name, code, type, catalogue, result) => expect(switchAccountKind(code, type, catalogue)).toBe(result));
});

describe("progress, colours", () => {
  it.each([
    [15000n, 10000n, 100],
    [5000n, 10000n, 50],
    [1n, 3n, 33],
    [2n, 3n, 67],
    [1n, 200n, 1],
    [1n, 201n, 0],
    [0n, 10000n, 0],
    [5000n, 0n, 0],
    [9223372036854775807n, 1n, 100],
  ])("%s of %s is %s %", (spent, planned, percent) => expect(budgetProgress(spent, planned)).toBe(percent));

  it.each([
    ["2f9f90", "#2f9f90"],
    ["#2F9F90AB", "#2F9F90"],
    ["#zz12g", "#12"],
    ["", "#"],
  ])("%j keeps %j", (text, colour) => expect(filterColour(text)).toBe(colour));
});

describe("UTC dates", () => {
  afterEach(() => vi.useRealTimers());
  it("take the day and month of UTC, not of the local clock", () => {
    vi.useFakeTimers();
    // 21:30 on 31 March in New York is already 1 April in UTC.
    vi.setSystemTime(new Date("2025-03-31T21:30:00-04:00"));
    expect([todayUtc(), monthUtc()]).toEqual(["2025-04-01", "2025-04"]);
  });
});
