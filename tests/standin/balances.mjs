// The stand-in's BalancesService and CurrenciesService, in memory per organisation and workspace:
// current balances from the opening balance, transactions and transfers; analytics per month and
// currency; a seeded currency catalogue a test can empty, fail or slow (`state.currencyCatalogue`).
import { randomUUID } from "node:crypto";
import { connect } from "./deps.mjs";
import { requireSignedIn } from "./handlers.mjs";

const { Code, ConnectError } = connect;

const income = 1;
const expense = 2;

export function seededCatalogue() {
  const fiat = [
    ["PLN", "Polish złoty", "zł"],
    ["EUR", "Euro", "€"],
    ["USD", "US dollar", "$"],
    ["GBP", "Pound sterling", "£"],
  ];
  const crypto = [
    ["BTC", "Bitcoin", "₿", 8],
    ["ETH", "Ether", "Ξ", 8],
    ["USDT", "Tether", "₮", 6],
    ["SOL", "Solana", "◎", 8],
  ];
  return [
    ...fiat.map(([code, name, symbol], i) => ({ code, name, symbol, minorUnits: 2, kind: 1, fractionDigits: 2, active: true, rank: i + 1 })),
    ...crypto.map(([code, name, symbol, digits], i) => ({ code, name, symbol, minorUnits: digits, kind: 2, fractionDigits: digits, active: true, rank: i + 1 })),
  ];
}

export function seedBalanceState() {
  return {
    balances: { accounts: [], categories: [], transactions: [], transfers: [], budgets: [] },
    /** What ListCurrencies answers: the list, or `{ fail: "message" }`, and `currencyDelayMs`. */
    currencyCatalogue: seededCatalogue(),
    currencyDelayMs: 0,
  };
}

function now() {
  return new Date().toISOString();
}

const inScope = (req) => (record) => record.organizationId === req.organizationId && record.workspaceId === req.workspaceId;

function required(value, what) {
  if (typeof value !== "string" || value.trim() === "") throw new ConnectError(`${what} is required.`, Code.InvalidArgument);
  return value.trim();
}

/** The account's balance: opening, plus income, minus expense, minus transfers out, plus transfers in. */
function currentBalance(state, account) {
  let balance = account.openingBalanceMinorUnits;
  for (const t of state.balances.transactions) {
    if (t.accountId !== account.id) continue;
    balance += t.direction === income ? t.amountMinorUnits : -t.amountMinorUnits;
  }
  for (const t of state.balances.transfers) {
    if (t.sourceAccountId === account.id) balance -= t.amountMinorUnits;
    if (t.targetAccountId === account.id) balance += t.amountMinorUnits;
  }
  return balance;
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/** The data handlers with the two services added. */
export function withBalanceHandlers(state, handlers) {
  const balances = "movrane.balances.v1.BalancesService";
  const currencies = "movrane.currencies.v1.CurrenciesService";
  const b = () => state.balances;
  const findAccount = (req, id) => {
    const account = b().accounts.find((a) => a.id === id && inScope(req)(a) && !a.archived);
    if (!account) throw new ConnectError("The account was not found.", Code.NotFound);
    return account;
  };
  const findCategory = (req, id) => {
    const category = b().categories.find((c) => c.id === id && inScope(req)(c) && !c.archived);
    if (!category) throw new ConnectError("The category was not found.", Code.NotFound);
    return category;
  };
  const stamp = (req) => ({ id: randomUUID(), organizationId: req.organizationId, workspaceId: req.workspaceId, createdAt: now(), updatedAt: now() });
  return {
    ...handlers,
    [balances]: {
      ...handlers[balances],
      listAccounts(req, context) {
        requireSignedIn(state, context);
        return { accounts: b().accounts.filter(inScope(req)).map((a) => ({ ...a, currentBalanceMinorUnits: currentBalance(state, a) })) };
      },
      createAccount(req, context) {
        requireSignedIn(state, context);
        const account = {
          ...stamp(req),
          name: required(req.name, "An account name"),
          type: req.type || 1,
          visibility: req.visibility || 1,
          currencyCode: required(req.currencyCode, "A currency code"),
          openingBalanceMinorUnits: req.openingBalanceMinorUnits,
          archived: false,
        };
        b().accounts.push(account);
        return { account: { ...account, currentBalanceMinorUnits: currentBalance(state, account) } };
      },
      archiveAccount(req, context) {
        requireSignedIn(state, context);
        const account = findAccount(req, req.id);
        account.archived = true;
        account.updatedAt = now();
        return {};
      },
      listCategories(req, context) {
        requireSignedIn(state, context);
        return { categories: b().categories.filter(inScope(req)) };
      },
      createCategory(req, context) {
        requireSignedIn(state, context);
        if (!/^#[0-9a-fA-F]{6}$/.test(req.color)) throw new ConnectError("A colour is # and six hex digits.", Code.InvalidArgument);
        const category = { ...stamp(req), name: required(req.name, "A category name"), direction: req.direction || expense, color: req.color, archived: false };
        b().categories.push(category);
        return { category };
      },
      archiveCategory(req, context) {
        requireSignedIn(state, context);
        const category = findCategory(req, req.id);
        category.archived = true;
        category.updatedAt = now();
        return {};
      },
      listTransactions(req, context) {
        requireSignedIn(state, context);
        return { transactions: b().transactions.filter((t) => inScope(req)(t) && t.occurredOn.startsWith(`${req.month}-`)) };
      },
      createTransaction(req, context) {
        requireSignedIn(state, context);
        const account = findAccount(req, req.accountId);
        if (req.categoryId !== "") findCategory(req, req.categoryId);
        const transaction = {
          ...stamp(req),
          accountId: account.id,
          categoryId: req.categoryId,
          direction: req.direction || expense,
          amountMinorUnits: req.amountMinorUnits,
          currencyCode: req.currencyCode || account.currencyCode,
          occurredOn: required(req.occurredOn, "A date"),
          merchant: req.merchant,
          note: req.note,
        };
        b().transactions.push(transaction);
        return { transaction };
      },
      listTransfers(req, context) {
        requireSignedIn(state, context);
        return { transfers: b().transfers.filter(inScope(req)) };
      },
      createTransfer(req, context) {
        requireSignedIn(state, context);
        const source = findAccount(req, req.sourceAccountId);
        const target = findAccount(req, req.targetAccountId);
        if (source.id === target.id) throw new ConnectError("A transfer needs two different accounts.", Code.InvalidArgument);
        const transfer = {
          ...stamp(req),
          sourceAccountId: source.id,
          targetAccountId: target.id,
          amountMinorUnits: req.amountMinorUnits,
          currencyCode: req.currencyCode || source.currencyCode,
          occurredOn: required(req.occurredOn, "A date"),
          note: req.note,
        };
        b().transfers.push(transfer);
        return { transfer };
      },
      listMonthlyBudgets(req, context) {
        requireSignedIn(state, context);
        return { budgets: b().budgets.filter((p) => inScope(req)(p) && p.month === req.month) };
      },
      upsertMonthlyBudget(req, context) {
        requireSignedIn(state, context);
        findCategory(req, req.categoryId);
        const month = required(req.month, "A month");
        const existing = b().budgets.find((p) => inScope(req)(p) && p.categoryId === req.categoryId && p.month === month && p.currencyCode === req.currencyCode);
        if (existing) {
          existing.plannedAmountMinorUnits = req.plannedAmountMinorUnits;
          existing.updatedAt = now();
          return { budget: existing };
        }
        const budget = { ...stamp(req), categoryId: req.categoryId, month, plannedAmountMinorUnits: req.plannedAmountMinorUnits, currencyCode: req.currencyCode };
        b().budgets.push(budget);
        return { budget };
      },
      getAnalytics(req, context) {
        requireSignedIn(state, context);
        const month = required(req.month, "A month");
        const transactions = b().transactions.filter((t) => inScope(req)(t) && t.occurredOn.startsWith(`${month}-`) && t.currencyCode === req.currencyCode);
        const plans = b().budgets.filter((p) => inScope(req)(p) && p.month === month && p.currencyCode === req.currencyCode);
        const sum = (list) => list.reduce((total, t) => total + t.amountMinorUnits, 0n);
        const incomeMinorUnits = sum(transactions.filter((t) => t.direction === income));
        const expenseMinorUnits = sum(transactions.filter((t) => t.direction === expense));
        const categoryIds = [...new Set([...transactions.filter((t) => t.direction === expense && t.categoryId).map((t) => t.categoryId), ...plans.map((p) => p.categoryId)])];
        const categorySpend = categoryIds.map((id) => ({
          categoryId: id,
          categoryName: b().categories.find((c) => c.id === id)?.name ?? "",
          amountMinorUnits: sum(transactions.filter((t) => t.direction === expense && t.categoryId === id)),
          plannedAmountMinorUnits: sum(plans.filter((p) => p.categoryId === id).map((p) => ({ amountMinorUnits: p.plannedAmountMinorUnits }))),
          currencyCode: req.currencyCode,
        }));
        return {
          analytics: {
            month,
            currencyCode: req.currencyCode,
            incomeMinorUnits,
            expenseMinorUnits,
            plannedExpenseMinorUnits: sum(plans.map((p) => ({ amountMinorUnits: p.plannedAmountMinorUnits }))),
            savingsMinorUnits: incomeMinorUnits - expenseMinorUnits,
            categorySpend,
          },
        };
      },
    },
    [currencies]: {
      ...handlers[currencies],
      async listCurrencies(_req, context) {
        requireSignedIn(state, context);
        if (state.currencyDelayMs > 0) await sleep(state.currencyDelayMs);
        const catalogue = state.currencyCatalogue;
        if (catalogue && !Array.isArray(catalogue)) throw new ConnectError(catalogue.fail ?? "The catalogue is down.", Code.Unavailable);
        return { currencies: catalogue ?? [] };
      },
    },
  };
}
