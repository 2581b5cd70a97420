// The Budget workspace in real Chromium against the stand-in: every create and archive, totals per
// currency, plan progress, the lists, amounts sent as minor units, the failure and roadmap
// messages, the UTC month and day under another time zone, the catalogue's failure and the gate.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startRun } from "./harness.mjs";
import { sessionRecord } from "../lib/session.mjs";

const workspaceId = "3f2a8c10-5b6d-4e7f-8a9b-0c1d2e3f4a5b";
const org = "org-demo";
// Mid-month, far from any day or month boundary in any time zone.
const midApril = Date.parse("2025-04-15T12:00:00Z");
let run;
let tab;

before(async () => {
  run = await startRun();
});
after(async () => {
  await run?.close();
});
beforeEach(() => {
  run.standin.reset();
  const { state } = run.standin;
  state.tokens.add("tok");
  state.workspaces.clear();
  state.workspaces.set(workspaceId, { id: workspaceId, organizationId: org, name: "Household", description: "", ownerUserId: "user-demo" });
  state.moduleVisibility = [{ moduleId: "budget", visible: true }];
});
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

/**
 * The Budget workspace with the page's clock at `time` in `timezoneId` (locale "en-US"). The clock
 * must be in place before the app starts: first a file of the same origin, then the app.
 */
async function open({ time = midApril, timezoneId = "Europe/Warsaw", workspace = workspaceId } = {}) {
  const session = sessionRecord({ permissions: ["module:budget:view", "module:home:view"], accessTokenExpiresAt: new Date(time + 3_600_000).toISOString() });
  tab = await run.open(`${run.pageOrigin}/site.webmanifest`, {
    storage: { "movrane.authSession": session, "movrane.activeWorkspaceId": workspace },
    context: { locale: "en-US", timezoneId },
  });
  const { page } = tab;
  await page.clock.install({ time });
  await page.goto(`${run.pageOrigin}/`);
  await page.click('.rail-button[data-module="budget"]');
  await page.waitForSelector(".budget");
  return page;
}

const calls = (method) => run.standin.callsTo(method);
const balancesCalls = () => run.standin.calls.filter((c) => /movrane\.(balances|currencies)\.v1\./.test(c.path));
const section = (page, id) => page.click(`.budget-nav button[data-section="${id}"]`);
const field = (page, label) => page.locator(".budget-form").getByLabel(label, { exact: true });
const listTexts = (page, name) => page.locator(`[data-list="${name}"] > li`).allTextContents();
const globalMessage = (page) => page.locator(".global-message");

/** Saves the form of the open section and waits until the stand-in has the call and the lists are back. */
async function save(page, button, method) {
  const before = calls(method).length;
  const analytics = calls("GetAnalytics").length;
  await page.getByRole("button", { name: button }).click();
  await waitUntil(() => calls(method).length > before && calls("GetAnalytics").length > analytics, `${method} and the lists after it`);
  await page.locator(".budget-form button[type=submit]:not([disabled])").waitFor();
}

async function waitUntil(check, what) {
  for (let i = 0; i < 400 && !check(); i += 1) await new Promise((resolve) => setTimeout(resolve, 25));
  assert.ok(check(), `waited for ${what}`);
}

async function addAccount(page, { name, type, currency, opening }) {
  await section(page, "accounts");
  await field(page, "Name").fill(name);
  if (type) await field(page, "Type").selectOption({ label: type });
  await field(page, "Currency").fill(currency);
  await field(page, "Opening balance").fill(opening);
  await save(page, "Save account", "CreateAccount");
}

/** Records straight into the stand-in, as earlier saves would have left them. */
function seed({ accounts = [], categories = [], transactions = [], transfers = [], budgets = [] }) {
  const base = { organizationId: org, workspaceId, createdAt: "", updatedAt: "" };
  const b = run.standin.state.balances;
  b.accounts.push(...accounts.map((a) => ({ ...base, type: 1, visibility: 1, openingBalanceMinorUnits: 0n, archived: false, ...a })));
  b.categories.push(...categories.map((c) => ({ ...base, direction: 2, color: "#2f9f90", archived: false, ...c })));
  b.transactions.push(...transactions.map((t) => ({ ...base, categoryId: "", direction: 2, currencyCode: "PLN", occurredOn: "2025-04-10", merchant: "", note: "", ...t })));
  b.transfers.push(...transfers.map((t) => ({ ...base, currencyCode: "PLN", occurredOn: "2025-04-10", note: "", ...t })));
  b.budgets.push(...budgets.map((p) => ({ ...base, month: "2025-04", currencyCode: "PLN", ...p })));
}

describe("accounts and totals", () => {
  it("sums balances per currency in their order, a crypto code the formatter refuses as number and code", async () => {
    const page = await open();
    await addAccount(page, { name: "Euro main", currency: "EUR", opening: "100.00" });
    await addAccount(page, { name: "Euro spare", currency: "eur", opening: "50" });
    await addAccount(page, { name: "Cash", type: "Cash wallet", currency: "PLN", opening: "20,00" });
    await section(page, "overview");
    assert.deepEqual(await page.locator(".budget-totals li").allTextContents(), ["€150.00", "PLN\u00a020.00"]);

    await addAccount(page, { name: "Wallet", type: "Crypto", currency: "usdt", opening: "1.50" });
    const sent = calls("CreateAccount").at(-1).request;
    assert.deepEqual([sent.currencyCode, sent.type, sent.openingBalanceMinorUnits], ["USDT", "ACCOUNT_TYPE_CRYPTO", "150"]);
    await section(page, "overview");
    assert.deepEqual(await page.locator(".budget-totals li").allTextContents(), ["€150.00", "PLN\u00a020.00", "1.50 USDT"]);
  });

  it("switching a crypto form to a bank account without that fiat code sets PLN", async () => {
    const page = await open();
    await section(page, "accounts");
    await page.locator(".budget-hint", { hasText: "Choose a fiat currency from the catalog" }).waitFor();
    await field(page, "Type").selectOption({ label: "Crypto" });
    assert.equal(await field(page, "Currency").inputValue(), "BTC");
    assert.equal(await page.locator(".budget-hint").textContent(), "Choose a crypto asset from the catalog or type a symbol: BTC, ETH, USDT, SOL...");
    assert.deepEqual(await page.locator("#budget-currencies option").evaluateAll((o) => o.map((x) => x.value)), ["BTC", "ETH", "USDT", "SOL"]);
    await field(page, "Currency").fill("usdt");
    await field(page, "Type").selectOption({ label: "Bank account" });
    assert.equal(await field(page, "Currency").inputValue(), "PLN");
  });

  it("with the catalogue down says so, and a typed code still saves", async () => {
    run.standin.state.currencyCatalogue = { fail: "Catalogue offline." };
    const page = await open();
    await section(page, "accounts");
    await page.locator(".budget-hint", { hasText: "Currency catalog is unavailable. You can still type a known currency or asset symbol." }).waitFor();
    await addAccount(page, { name: "Travel", currency: "GBP", opening: "5" });
    assert.equal(calls("CreateAccount").at(-1).request.currencyCode, "GBP");
    assert.deepEqual(await page.locator('[data-list="accounts"] summary').allTextContents(), ["Travel £5.00"]);
  });

  it("archives an account from its details after asking", async () => {
    seed({ accounts: [{ id: "acc-1", name: "Old card", currencyCode: "PLN", openingBalanceMinorUnits: 1000n }, { id: "acc-2", name: "Family checking", currencyCode: "PLN" }] });
    const page = await open();
    await section(page, "accounts");
    await page.locator('[data-list="accounts"] summary', { hasText: "Old card" }).click();
    await page.getByRole("button", { name: "Archive account" }).click();
    const dialog = page.getByRole("alertdialog");
    assert.equal(await dialog.locator("#ask-message").textContent(), 'Archive the account "Old card"?');
    assert.equal(calls("ArchiveAccount").length, 0, "nothing archived before the answer");
    await dialog.getByRole("button", { name: "Archive account" }).click();
    await waitUntil(() => calls("ArchiveAccount").length === 1, "ArchiveAccount");
    assert.equal(calls("ArchiveAccount")[0].request.id, "acc-1");
    await page.locator('[data-list="accounts"] li', { hasText: "Old card" }).waitFor({ state: "detached" });
    await section(page, "overview");
    assert.deepEqual(await page.locator(".budget-totals li").allTextContents(), ["PLN\u00a00.00"]);
  });
});

describe("transactions", () => {
  beforeEach(() => {
    seed({ accounts: [{ id: "acc-1", name: "Family checking", currencyCode: "PLN" }], categories: [{ id: "cat-1", name: "Groceries" }] });
  });

  it("refuses 1.234 without a call and sends 1,5 and -3 as minor units", async () => {
    const page = await open();
    await section(page, "transactions");
    await field(page, "Amount").fill("1.234");
    await page.getByRole("button", { name: "Save transaction" }).click();
    await globalMessage(page).locator(".global-message-title", { hasText: "Balance action failed" }).waitFor();
    assert.equal(await globalMessage(page).locator("p").textContent(), "Amount must be a decimal number with up to 2 fractional digits.");
    assert.equal(calls("CreateTransaction").length, 0);
    assert.equal(await field(page, "Amount").inputValue(), "1.234", "the refused input stays");

    for (const [text, minor] of [["1,5", "150"], ["-3", "-300"]]) {
      await field(page, "Amount").fill(text);
      await save(page, "Save transaction", "CreateTransaction");
      const sent = calls("CreateTransaction").at(-1).request;
      assert.deepEqual([sent.amountMinorUnits, sent.accountId, sent.categoryId, sent.direction, sent.currencyCode, sent.occurredOn], [minor, "acc-1", "cat-1", "DIRECTION_EXPENSE", "PLN", "2025-04-15"]);
    }
    assert.equal(await globalMessage(page).locator(".global-message-title").textContent(), "Balances roadmap");
  });

  it("after a save fetches the six lists once more and the catalogue not", async () => {
    const page = await open();
    await section(page, "transactions");
    await waitUntil(() => calls("ListCurrencies").length === 1 && calls("GetAnalytics").length === 1, "the first loads");
    const methods = ["ListAccounts", "ListCategories", "ListTransactions", "ListTransfers", "ListMonthlyBudgets", "GetAnalytics", "ListCurrencies"];
    const before = methods.map((m) => calls(m).length);
    await field(page, "Amount").fill("12.00");
    await field(page, "Merchant").fill("Corner shop");
    await save(page, "Save transaction", "CreateTransaction");
    await waitUntil(() => calls("ListMonthlyBudgets").length > before[4], "the plans");
    assert.deepEqual(methods.map((m) => calls(m).length - before[methods.indexOf(m)]), [1, 1, 1, 1, 1, 1, 0]);
    assert.deepEqual(await listTexts(page, "transactions"), ["Corner shop-PLN\u00a012.00"]);
  });

  it("takes this month and today from UTC, whatever the time zone", async () => {
    // 21:30 on 31 March in New York is already 1 April in UTC.
    const page = await open({ time: Date.parse("2025-03-31T21:30:00-04:00"), timezoneId: "America/New_York" });
    await waitUntil(() => calls("ListTransactions").length > 0, "ListTransactions");
    assert.equal(calls("ListTransactions")[0].request.month, "2025-04");
    assert.equal(calls("GetAnalytics")[0].request.month, "2025-04");
    await section(page, "transactions");
    assert.equal(await field(page, "Date").inputValue(), "2025-04-01");
  });
});

describe("categories, plans and transfers", () => {
  it("saves a category, a plan and a transfer, and shows the plan's progress", async () => {
    seed({ accounts: [{ id: "acc-1", name: "Family checking", currencyCode: "PLN", openingBalanceMinorUnits: 100_000n }, { id: "acc-2", name: "Savings", type: 4, currencyCode: "PLN" }] });
    const page = await open();
    await section(page, "categories");
    await field(page, "Colour").fill("zz#12g3456789");
    assert.equal(await field(page, "Colour").inputValue(), "#123456");
    await save(page, "Save category", "CreateCategory");
    assert.deepEqual(calls("CreateCategory")[0].request, { organizationId: org, workspaceId, name: "Groceries", direction: "DIRECTION_EXPENSE", color: "#123456" });
    assert.deepEqual(await listTexts(page, "categories"), ["Groceries · ExpenseDelete category"]);
    await field(page, "Name").fill("Fun");
    await save(page, "Save category", "CreateCategory");
    const groceries = run.standin.state.balances.categories[0].id;

    await section(page, "budget");
    await field(page, "Planned amount").fill("100");
    await save(page, "Save plan", "UpsertMonthlyBudget");
    assert.deepEqual(calls("UpsertMonthlyBudget")[0].request, { organizationId: org, workspaceId, categoryId: groceries, month: "2025-04", plannedAmountMinorUnits: "10000", currencyCode: "PLN" });

    await section(page, "transactions");
    await field(page, "Amount").fill("150.00");
    await save(page, "Save transaction", "CreateTransaction");
    await field(page, "Category").selectOption({ label: "Fun" });
    await field(page, "Amount").fill("30.00");
    await save(page, "Save transaction", "CreateTransaction");

    await section(page, "budget");
    assert.equal(await page.locator(`[data-list="plans"] li[data-category="${groceries}"] [role=progressbar]`).getAttribute("aria-valuenow"), "100");
    await page.screenshot({ path: `${process.env.TMPDIR ?? "/tmp"}/quelvar-budget-plan.png` });
    await section(page, "analytics");
    const bar = (id) => page.locator(`[data-list="category-spend"] li`, { hasText: id }).locator("[role=progressbar]").getAttribute("aria-valuenow");
    assert.equal(await bar("Groceries"), "100");
    assert.equal(await bar("Fun"), "0", "nothing planned");
    assert.deepEqual(await page.locator(".budget-figures dd").allTextContents(), ["PLN\u00a00.00", "PLN\u00a0180.00", "PLN\u00a0100.00", "-PLN\u00a0180.00"]);

    await section(page, "transfers");
    await field(page, "To account").selectOption({ label: "Savings" });
    await field(page, "Amount").fill("250");
    await save(page, "Save transfer", "CreateTransfer");
    const transfer = calls("CreateTransfer")[0].request;
    assert.deepEqual([transfer.sourceAccountId, transfer.targetAccountId, transfer.amountMinorUnits, transfer.currencyCode], ["acc-1", "acc-2", "25000", "PLN"]);
    assert.deepEqual(await listTexts(page, "transfers"), ["Family checking → SavingsPLN\u00a0250.00"]);
    await section(page, "overview");
    // 1,000.00 − 150.00 − 30.00 on checking, the transfer only moves money between the two.
    assert.deepEqual(await page.locator(".budget-totals li").allTextContents(), ["PLN\u00a0820.00"]);
    await page.screenshot({ path: `${process.env.TMPDIR ?? "/tmp"}/quelvar-budget-overview.png` });
  });

  it("refuses to delete a category this month's transaction uses; an unused one asks first", async () => {
    seed({
      accounts: [{ id: "acc-1", name: "Family checking", currencyCode: "PLN" }],
      categories: [{ id: "cat-used", name: "Groceries" }, { id: "cat-free", name: "Hobby" }],
      transactions: [{ id: "t-1", accountId: "acc-1", categoryId: "cat-used", amountMinorUnits: 500n }],
    });
    const page = await open();
    await section(page, "categories");
    const row = (name) => page.locator('[data-list="categories"] li', { hasText: name });
    await row("Groceries").getByRole("button", { name: "Delete category" }).click();
    await globalMessage(page).locator("p", { hasText: "Category is used by transactions or budget plans" }).waitFor();
    assert.equal(await page.getByRole("alertdialog").count(), 0, "no question for a used category");
    await row("Hobby").getByRole("button", { name: "Delete category" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Delete category" }).click();
    await waitUntil(() => calls("ArchiveCategory").length === 1, "ArchiveCategory");
    assert.equal(calls("ArchiveCategory")[0].request.id, "cat-free");
    await row("Hobby").waitFor({ state: "detached" });
    assert.deepEqual(await listTexts(page, "categories"), ["Groceries · ExpenseDelete category"]);
  });
});

describe("lists", () => {
  it("shows eight of ten transactions, a bare one titled Transaction, transfers by their accounts", async () => {
    seed({
      accounts: [{ id: "acc-1", name: "Family checking", currencyCode: "PLN" }, { id: "acc-2", name: "Savings", currencyCode: "PLN" }],
      categories: [{ id: "cat-1", name: "Groceries" }],
      transactions: [
        { id: "t-0", accountId: "acc-1", amountMinorUnits: 700n },
        { id: "t-1", accountId: "acc-1", categoryId: "cat-1", amountMinorUnits: 100n },
        ...Array.from({ length: 8 }, (_, i) => ({ id: `t-${i + 2}`, accountId: "acc-1", merchant: `Shop ${i + 2}`, amountMinorUnits: 100n })),
      ],
      transfers: [{ id: "tr-1", sourceAccountId: "acc-1", targetAccountId: "acc-2", amountMinorUnits: 5000n }],
    });
    const page = await open();
    await section(page, "transactions");
    const titles = await page.locator('[data-list="transactions"] li span:first-child').allTextContents();
    assert.deepEqual(titles, ["Transaction", "Groceries", "Shop 2", "Shop 3", "Shop 4", "Shop 5", "Shop 6", "Shop 7"]);
    await section(page, "transfers");
    assert.deepEqual(await page.locator('[data-list="transfers"] li span:first-child').allTextContents(), ["Family checking → Savings"]);
  });

  it("an empty workspace says so in every list", async () => {
    const page = await open();
    const empties = { transactions: "No transactions this month.", transfers: "No transfers yet.", budget: "No monthly plans yet.", categories: "No categories yet.", accounts: "No accounts yet", analytics: "No planned category spending yet." };
    for (const [id, text] of Object.entries(empties)) {
      await section(page, id);
      await page.locator(".budget-main .budget-empty", { hasText: text }).waitFor();
    }
    await section(page, "overview");
    assert.deepEqual(await page.locator(".budget-totals li").allTextContents(), ["0.00"]);
  });
});

describe("messages and sections", () => {
  it("a failed save shows the server's sentence and the three steps; a success brings the roadmap; leaving clears it", async () => {
    const page = await open();
    const title = globalMessage(page).locator(".global-message-title");
    await title.filter({ hasText: "Balances roadmap" }).waitFor();
    assert.deepEqual(await globalMessage(page).locator("li").allTextContents(), ["Income / Expense transactions", "Categories", "Monthly budget plan", "Analytics", "Transfers между своими счетами"]);
    run.standin.fault("CreateAccount", { code: "AlreadyExists", message: "name taken", detail: { msg: "Account name is taken." }, count: 1 });
    await section(page, "accounts");
    await field(page, "Name").fill("Savings");
    await page.getByRole("button", { name: "Save account" }).click();
    await title.filter({ hasText: "Balance action failed" }).waitFor();
    assert.equal(await globalMessage(page).getAttribute("data-tone"), "error");
    assert.equal(await globalMessage(page).locator("p").textContent(), "Account name is taken.");
    assert.deepEqual(await globalMessage(page).locator("li").allTextContents(), ["Проверь обязательные поля", "Проверь права пользователя", "Повтори действие"]);
    assert.equal(await field(page, "Name").inputValue(), "Savings", "the form keeps its input");

    await page.getByRole("button", { name: "Save account" }).click();
    await title.filter({ hasText: "Balances roadmap" }).waitFor();
    assert.equal(await globalMessage(page).locator("p").textContent(), "Следующие production flows для семейного финансового workspace.");
    assert.equal(await field(page, "Name").inputValue(), "Family checking");

    await page.click('.rail-button[data-module="home"]');
    await page.locator(".budget").waitFor({ state: "detached" });
    assert.equal(await globalMessage(page).count(), 0);
  });

  it("read in order with their titles and actions; the overview's action opens analytics", async () => {
    const page = await open();
    assert.deepEqual(await page.locator(".budget-nav button").allTextContents(), ["Overview", "Accounts", "Transactions", "Categories", "Budget Plan", "Analytics", "Transfers"]);
    const heads = [];
    for (const id of ["overview", "accounts", "transactions", "categories", "budget", "analytics", "transfers"]) {
      await section(page, id);
      heads.push(await page.locator(".budget-head").innerText());
    }
    assert.deepEqual(
      heads.map((h) => h.split("\n").filter(Boolean)),
      [
        ["Family finance cockpit", "Review health"],
        ["Accounts and wallets", "Add account"],
        ["Income and expenses", "Add transaction"],
        ["Category system", "Add category"],
        ["Monthly plan", "Create plan"],
        ["Outcome analytics", "Inspect"],
        ["Own-account transfers", "New transfer"],
      ],
    );
    await section(page, "overview");
    await page.getByRole("button", { name: "Review health" }).click();
    assert.equal(await page.locator(".budget-head h2").textContent(), "Outcome analytics");
    await section(page, "transfers");
    await page.getByRole("button", { name: "New transfer" }).click();
    assert.equal(await page.locator(".budget-head h2").textContent(), "Own-account transfers");
    await page.screenshot({ path: `${process.env.TMPDIR ?? "/tmp"}/quelvar-budget-transfers.png` });
  });

  it("with a workspace that is not on the server calls neither service", async () => {
    run.standin.state.workspaces.clear();
    const page = await open({ workspace: "workspace:default" });
    await section(page, "accounts");
    assert.equal(await page.getByRole("button", { name: "Save account" }).isDisabled(), true);
    // The rest of the frame has loaded by the time its workspace list is in.
    await waitUntil(() => calls("ListWorkspaces").length > 0, "the workspace list");
    assert.deepEqual(balancesCalls(), []);
  });
});
