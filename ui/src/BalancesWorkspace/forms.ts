// The budget's forms as data: their defaults, what a save keeps, and the checks before a call.
// Pure: amounts stay text until `parseAmount` makes them bigint minor units.
import type { Account, Category } from "../gen/movrane/balances/v1/balances_pb.js";
import { currencyOrFallback, isCryptoAccount, isValidCurrency, normaliseCurrency, parseAmount, todayUtc, monthUtc } from "./money";
import { texts } from "./strings";

export interface AccountForm {
  name: string;
  type: number;
  visibility: number;
  currency: string;
  opening: string;
}

export interface CategoryForm {
  name: string;
  direction: number;
  colour: string;
}

export interface TransactionForm {
  accountId: string;
  categoryId: string;
  direction: number;
  amount: string;
  occurredOn: string;
  merchant: string;
  note: string;
}

export interface PlanForm {
  categoryId: string;
  amount: string;
}

export interface TransferForm {
  sourceAccountId: string;
  targetAccountId: string;
  amount: string;
  occurredOn: string;
  note: string;
}

const d = texts.defaults;

export const defaultAccountForm = (): AccountForm => ({ name: d.accountName, type: 1, visibility: 1, currency: d.currency, opening: d.amount });
export const defaultCategoryForm = (direction = 2): CategoryForm => ({ name: d.categoryName, direction, colour: d.colour });

/** The live lists' entries that forms may pick: archived ones are left out. */
export const live = <T extends { archived: boolean }>(list: readonly T[]) => list.filter((x) => !x.archived);

export function firstCategoryOf(categories: readonly Category[], direction: number): string {
  return live(categories).find((c) => c.direction === direction)?.id ?? "";
}

/** Today's expense on the first account and category, keeping what was chosen before. */
export function defaultTransactionForm(accounts: readonly Account[], categories: readonly Category[], kept?: Partial<TransactionForm>, now = new Date()): TransactionForm {
  const direction = kept?.direction ?? 2;
  return {
    accountId: kept?.accountId ?? live(accounts)[0]?.id ?? "",
    categoryId: kept?.categoryId ?? firstCategoryOf(categories, direction),
    direction,
    amount: d.amount,
    occurredOn: todayUtc(now),
    merchant: "",
    note: "",
  };
}

export function defaultPlanForm(categories: readonly Category[]): PlanForm {
  return { categoryId: firstCategoryOf(categories, 2), amount: d.amount };
}

export function defaultTransferForm(accounts: readonly Account[], kept?: Partial<TransferForm>, now = new Date()): TransferForm {
  const list = live(accounts);
  return {
    sourceAccountId: kept?.sourceAccountId ?? list[0]?.id ?? "",
    targetAccountId: kept?.targetAccountId ?? list[1]?.id ?? "",
    amount: d.amount,
    occurredOn: todayUtc(now),
    note: "",
  };
}

/** The working currency: the account form's code, normalised for its kind, "PLN" by default. */
export function workingCurrency(form: AccountForm): string {
  return currencyOrFallback(form.currency, d.currency, isCryptoAccount(form.type));
}

/** A transaction's or transfer's currency: its account's, else the working currency. */
export function currencyOf(accounts: readonly Account[], accountId: string, working: string): string {
  return accounts.find((a) => a.id === accountId)?.currencyCode || working;
}

export type Checked<T> = { ok: true; value: T } | { ok: false; error: string };

export function checkAccount(form: AccountForm): Checked<{ currency: string; opening: bigint }> {
  const crypto = isCryptoAccount(form.type);
  const currency = normaliseCurrency(form.currency, { crypto });
  if (!isValidCurrency(currency, { crypto })) return { ok: false, error: texts.errors.currency };
  const amount = parseAmount(form.opening);
  if (!amount.ok) return { ok: false, error: amount.error };
  return { ok: true, value: { currency, opening: amount.minor } };
}

export function checkTransaction(form: TransactionForm): Checked<bigint> {
  if (form.accountId === "") return { ok: false, error: texts.errors.account };
  const amount = parseAmount(form.amount);
  return amount.ok ? { ok: true, value: amount.minor } : { ok: false, error: amount.error };
}

export function checkPlan(form: PlanForm): Checked<bigint> {
  if (form.categoryId === "") return { ok: false, error: texts.errors.category };
  const amount = parseAmount(form.amount);
  return amount.ok ? { ok: true, value: amount.minor } : { ok: false, error: amount.error };
}

export function checkTransfer(form: TransferForm): Checked<bigint> {
  if (form.sourceAccountId === "" || form.targetAccountId === "") return { ok: false, error: texts.errors.accounts };
  const amount = parseAmount(form.amount);
  return amount.ok ? { ok: true, value: amount.minor } : { ok: false, error: amount.error };
}

/** Whether this month's transactions or plans use the category (then it cannot be deleted). */
export function categoryInUse(categoryId: string, transactions: readonly { categoryId: string }[], plans: readonly { categoryId: string }[]): boolean {
  return transactions.some((t) => t.categoryId === categoryId) || plans.some((p) => p.categoryId === categoryId);
}

export { monthUtc };
