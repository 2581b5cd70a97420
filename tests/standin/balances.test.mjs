// The stand-in's BalancesService and CurrenciesService: scoping, balances from transactions and
// transfers, months, analytics, archiving, the catalogue and its switches, and the signed-in check.
import { after, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { connect } from "./deps.mjs";
import { startStandin } from "./standin.mjs";
import { failure, standinClient } from "./client.mjs";

const { Code } = connect;
const scope = { organizationId: "org-demo", workspaceId: "3f2a8c10-5b6d-4e7f-8a9b-0c1d2e3f4a5b" };
let standin;
let balances;
let currencies;

before(async () => {
  standin = await startStandin();
  balances = standinClient(standin.apiUrl, "movrane.balances.v1.BalancesService");
  currencies = standinClient(standin.apiUrl, "movrane.currencies.v1.CurrenciesService");
});
after(() => standin.close());
beforeEach(() => {
  standin.reset();
  standin.state.tokens.add("t");
});

const account = (name, currencyCode, opening, type = 1) =>
  balances.createAccount({ ...scope, name, type, visibility: 1, currencyCode, openingBalanceMinorUnits: opening }).then((r) => r.account);

describe("balances", () => {
  it("computes balances from the opening balance, transactions and transfers", async () => {
    const checking = await account("Family checking", "PLN", 10_000n);
    const savings = await account("Savings", "PLN", 0n, 4);
    const { category } = await balances.createCategory({ ...scope, name: "Groceries", direction: 2, color: "#2f9f90" });
    await balances.createTransaction({ ...scope, accountId: checking.id, categoryId: category.id, direction: 2, amountMinorUnits: 2_550n, currencyCode: "PLN", occurredOn: "2025-04-02", merchant: "Shop", note: "" });
    await balances.createTransaction({ ...scope, accountId: checking.id, categoryId: "", direction: 1, amountMinorUnits: 500_000n, currencyCode: "PLN", occurredOn: "2025-04-01", merchant: "", note: "" });
    await balances.createTransfer({ ...scope, sourceAccountId: checking.id, targetAccountId: savings.id, amountMinorUnits: 100_000n, currencyCode: "PLN", occurredOn: "2025-04-03", note: "" });
    const listed = (await balances.listAccounts(scope)).accounts.map((a) => [a.name, a.currentBalanceMinorUnits]);
    assert.deepEqual(listed, [["Family checking", 10_000n - 2_550n + 500_000n - 100_000n], ["Savings", 100_000n]]);
    assert.equal((await balances.listAccounts({ ...scope, workspaceId: "other" })).accounts.length, 0);
    assert.equal((await balances.listTransactions({ ...scope, month: "2025-04" })).transactions.length, 2);
    assert.equal((await balances.listTransactions({ ...scope, month: "2025-03" })).transactions.length, 0);
  });

  it("answers analytics per month and currency, with plans and category spend", async () => {
    const checking = await account("Family checking", "PLN", 0n);
    const euros = await account("Euro account", "EUR", 0n);
    const { category } = await balances.createCategory({ ...scope, name: "Groceries", direction: 2, color: "#2f9f90" });
    await balances.upsertMonthlyBudget({ ...scope, categoryId: category.id, month: "2025-04", plannedAmountMinorUnits: 10_000n, currencyCode: "PLN" });
    const again = await balances.upsertMonthlyBudget({ ...scope, categoryId: category.id, month: "2025-04", plannedAmountMinorUnits: 12_000n, currencyCode: "PLN" });
    assert.equal((await balances.listMonthlyBudgets({ ...scope, month: "2025-04" })).budgets.length, 1);
    assert.equal(again.budget.plannedAmountMinorUnits, 12_000n);
    const spend = (accountId, direction, amount, currencyCode, day = "2025-04-10") =>
      balances.createTransaction({ ...scope, accountId, categoryId: direction === 2 ? category.id : "", direction, amountMinorUnits: amount, currencyCode, occurredOn: day, merchant: "", note: "" });
    await spend(checking.id, 2, 15_000n, "PLN");
    await spend(checking.id, 1, 40_000n, "PLN");
    await spend(euros.id, 2, 999n, "EUR");
    await spend(checking.id, 2, 1n, "PLN", "2025-05-01");
    const { analytics } = await balances.getAnalytics({ ...scope, month: "2025-04", currencyCode: "PLN" });
    assert.deepEqual(
      [analytics.incomeMinorUnits, analytics.expenseMinorUnits, analytics.plannedExpenseMinorUnits, analytics.savingsMinorUnits],
      [40_000n, 15_000n, 12_000n, 25_000n],
    );
    assert.deepEqual(analytics.categorySpend.map((c) => [c.categoryName, c.amountMinorUnits, c.plannedAmountMinorUnits]), [["Groceries", 15_000n, 12_000n]]);
  });

  it("archives accounts and categories, refuses unknown ones and bad colours", async () => {
    const checking = await account("Family checking", "PLN", 0n);
    await balances.archiveAccount({ ...scope, id: checking.id });
    assert.equal((await balances.listAccounts(scope)).accounts[0].archived, true);
    assert.equal((await failure(balances.archiveAccount({ ...scope, id: checking.id }))).code, Code.NotFound);
    assert.equal((await failure(balances.createCategory({ ...scope, name: "x", direction: 2, color: "green" }))).code, Code.InvalidArgument);
    const { category } = await balances.createCategory({ ...scope, name: "Fun", direction: 2, color: "#aabbcc" });
    await balances.archiveCategory({ ...scope, id: category.id });
    assert.equal((await balances.listCategories(scope)).categories[0].archived, true);
    assert.equal((await failure(balances.createTransaction({ ...scope, accountId: "nope", occurredOn: "2025-04-01" }))).code, Code.NotFound);
  });
});

describe("currencies", () => {
  it("serves the seeded catalogue, and a test can empty, fail or slow it", async () => {
    const codes = (await currencies.listCurrencies(scope)).currencies.map((c) => [c.code, c.kind]);
    assert.deepEqual(codes, [["PLN", 1], ["EUR", 1], ["USD", 1], ["GBP", 1], ["BTC", 2], ["ETH", 2], ["USDT", 2], ["SOL", 2]]);
    const usdt = (await currencies.listCurrencies(scope)).currencies.find((c) => c.code === "USDT");
    assert.deepEqual([usdt.fractionDigits, usdt.minorUnits], [6, 6]);
    standin.state.currencyCatalogue = [];
    assert.deepEqual((await currencies.listCurrencies(scope)).currencies, []);
    standin.state.currencyCatalogue = { fail: "Catalogue down." };
    const down = await failure(currencies.listCurrencies(scope));
    assert.deepEqual([down.code, down.rawMessage], [Code.Unavailable, "Catalogue down."]);
    standin.reset();
    standin.state.tokens.add("t");
    assert.equal((await currencies.listCurrencies(scope)).currencies.length, 8);
  });

  it("every method needs a signed-in caller", async () => {
    standin.state.tokens.clear();
    assert.equal((await failure(balances.listAccounts(scope))).code, Code.Unauthenticated);
    assert.equal((await failure(currencies.listCurrencies(scope))).code, Code.Unauthenticated);
  });
});
