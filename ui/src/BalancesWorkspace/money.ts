// The Budget workspace's money rules: amount texts to bigint minor units and back (string
// arithmetic only, never a float), currency codes, account kinds, progress, totals, colours and
// the UTC day and month. Pure.

export const amountError = "Amount must be a decimal number with up to 2 fractional digits.";

const int64Min = -(2n ** 63n);
const int64Max = 2n ** 63n - 1n;

export type AmountResult = { ok: true; minor: bigint } | { ok: false; error: string };

/**
 * "12,5" is 1250 and "-0.07" is -7: trimmed, the first "," read as ".", an optional "-", digits and
 * up to two decimals. An amount outside the signed 64-bit range cannot be sent and is refused alike.
 */
export function parseAmount(text: string): AmountResult {
  const value = text.trim().replace(",", ".");
  const match = /^(-?)(\d+)(?:\.(\d{0,2}))?$/.exec(value);
  if (!match) return { ok: false, error: amountError };
  const [, sign, whole, fraction = ""] = match;
  const magnitude = BigInt(whole) * 100n + BigInt(fraction.padEnd(2, "0"));
  const minor = sign === "-" ? -magnitude : magnitude;
  if (minor < int64Min || minor > int64Max) return { ok: false, error: amountError };
  return { ok: true, minor };
}

/** The exact decimal text of minor units: -7 is "-0.07", 150 is "1.50". */
export function minorToDecimal(minor: bigint): string {
  const negative = minor < 0n;
  const digits = (negative ? -minor : minor).toString().padStart(3, "0");
  return `${negative ? "-" : ""}${digits.slice(0, -2)}.${digits.slice(-2)}`;
}

export interface NormaliseOptions {
  crypto: boolean;
}

/** Letters and digits only, upper case, at most 3 characters for fiat and 12 for crypto. */
export function normaliseCurrency(code: string, { crypto }: NormaliseOptions): string {
  return code
    .replace(/[^A-Za-z0-9]/g, "")
    .toUpperCase()
    .slice(0, crypto ? 12 : 3);
}

export function isValidCurrency(code: string, { crypto }: NormaliseOptions): boolean {
  const normal = normaliseCurrency(code, { crypto });
  if (normal !== code) return false;
  return crypto ? code.length >= 2 && code.length <= 12 : code.length === 3;
}

/** The code when it is valid, else the fallback (crypto when the account is, or when longer than 3), else "USD". */
export function currencyOrFallback(code: string, fallback: string, accountIsCrypto: boolean): string {
  const own = normaliseCurrency(code, { crypto: accountIsCrypto });
  if (isValidCurrency(own, { crypto: accountIsCrypto })) return own;
  const fallbackCrypto = accountIsCrypto || fallback.replace(/[^A-Za-z0-9]/g, "").length > 3;
  const other = normaliseCurrency(fallback, { crypto: fallbackCrypto });
  if (isValidCurrency(other, { crypto: fallbackCrypto })) return other;
  return "USD";
}

/** Account types by their enum numbers: crypto (5) and investment (6) hold crypto-currency codes. */
export function isCryptoAccount(type: number): boolean {
  return type === 5 || type === 6;
}

/** Formats minor units in the locale's currency style with two decimals, from the exact decimal text. */
export function formatAmount(minor: bigint, code: string, locale?: string): string {
  const crypto = code.replace(/[^A-Za-z0-9]/g, "").length > 3;
  const normal = currencyOrFallback(code, "USD", crypto);
  const decimal = minorToDecimal(minor);
  try {
    const format = new Intl.NumberFormat(locale, { style: "currency", currency: normal, minimumFractionDigits: 2, maximumFractionDigits: 2 });
    // Intl takes an exact decimal string, so no digit is lost to a float.
    return format.format(decimal as unknown as number);
  } catch {
    const number = new Intl.NumberFormat(locale, { minimumFractionDigits: 2, maximumFractionDigits: 8 });
    return `${number.format(decimal as unknown as number)} ${normal}`;
  }
}

export interface CatalogueCurrency {
  code: string;
  /** 1 fiat, 2 crypto. */
  kind: number;
}

/**
 * The code after the account's kind changed: the typed one while it is valid for the new kind and
 * listed (or nothing is listed), else "BTC"/"PLN" when listed, else the catalogue's first code of
 * that kind in the order served, else "BTC"/"PLN".
 */
export function switchAccountKind(code: string, newType: number, catalogue: readonly CatalogueCurrency[]): string {
  const crypto = isCryptoAccount(newType);
  const kind = crypto ? 2 : 1;
  // Validity is judged on the whole typed code: "usdt" cut to three letters is not a fiat code.
  const normal = normaliseCurrency(code, { crypto: true });
  const listed = (c: string) => catalogue.some((entry) => entry.kind === kind && entry.code.toUpperCase() === c);
  if (isValidCurrency(normal, { crypto }) && (catalogue.length === 0 || listed(normal))) return normal;
  const preferred = crypto ? "BTC" : "PLN";
  if (listed(preferred)) return preferred;
  return catalogue.find((entry) => entry.kind === kind)?.code.toUpperCase() ?? preferred;
}

/** Spent over planned as a whole percentage, capped at 100; 0 when nothing is planned. Exact integers. */
export function budgetProgress(spent: bigint, planned: bigint): number {
  if (planned <= 0n) return 0;
  if (spent <= 0n) return 0;
  // Nearest integer of spent * 100 / planned, halves rounded up.
  const percent = (spent * 200n + planned) / (planned * 2n);
  return percent > 100n ? 100 : Number(percent);
}

export interface CurrencyTotal {
  currencyCode: string;
  minor: bigint;
}

/** One sum per currency, in the order the currencies first appear. */
export function totalsByCurrency(accounts: readonly { currencyCode: string; currentBalanceMinorUnits: bigint }[]): CurrencyTotal[] {
  const totals = new Map<string, bigint>();
  for (const account of accounts) totals.set(account.currencyCode, (totals.get(account.currencyCode) ?? 0n) + account.currentBalanceMinorUnits);
  return [...totals].map(([currencyCode, minor]) => ({ currencyCode, minor }));
}

/** "#" followed by hex digits only, at most 7 characters in all. */
export function filterColour(text: string): string {
  return `#${text.replace(/[^0-9A-Fa-f]/g, "")}`.slice(0, 7);
}

/** Today as "YYYY-MM-DD" in UTC. */
export function todayUtc(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

/** This month as "YYYY-MM" in UTC. */
export function monthUtc(now: Date = new Date()): string {
  return now.toISOString().slice(0, 7);
}
