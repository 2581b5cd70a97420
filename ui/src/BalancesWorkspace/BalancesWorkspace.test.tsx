// The Budget view in jsdom over a router transport: the gate, amounts sent as minor units, the
// six lists fetched again after a change (the catalogue not), the global message's states, form
// resets that keep the choices, the kind switch, totals, progress and the category-in-use rule.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { Code, ConnectError, createRouterTransport } from "@connectrpc/connect";
import { create } from "@bufbuild/protobuf";
import { QueryClientProvider } from "@tanstack/react-query";
import { AccountSchema, BalancesService, CategorySchema, TransactionSchema, type Account, type Category, type Transaction } from "../gen/movrane/balances/v1/balances_pb.js";
import { CurrenciesService } from "../gen/movrane/currencies/v1/currencies_pb.js";
import { ErrorDetailSchema } from "../gen/movrane/errors/v1/errors_pb.js";
import { createQueryClient } from "../server";
import { setSession, signOut } from "../server/auth/store";
import { setClientTransport } from "../server/clients";
import { reloadShellStore, useShellStore } from "../shell/store";
import { sessionRecord } from "../test/session";
import BalancesWorkspace from "./BalancesWorkspace";

const workspaceId = "3f2a8c10-5b6d-4e7f-8a9b-0c1d2e3f4a5b";
vi.setConfig({ testTimeout: 30_000 });

let calls: { method: string; request: Record<string, unknown> }[];
let accounts: Account[];
let categories: Category[];
let transactions: Transaction[];
let failNext: Record<string, () => never>;

beforeEach(() => {
  localStorage.clear();
  reloadShellStore();
  setSession(sessionRecord());
  calls = [];
  accounts = [];
  categories = [];
  transactions = [];
  failNext = {};
  const log = (method: string, request: object) => {
    calls.push({ method, request: request as Record<string, unknown> });
    const fail = failNext[method];
    if (fail) {
      delete failNext[method];
      fail();
    }
  };
  setClientTransport(
    createRouterTransport(({ service }) => {
      service(BalancesService, {
        listAccounts: (req) => (log("ListAccounts", req), { accounts }),
        createAccount: (req) => {
          log("CreateAccount", req);
          const account = create(AccountSchema, { ...req, $typeName: undefined, id: `a${accounts.length + 1}`, currentBalanceMinorUnits: req.openingBalanceMinorUnits });
          accounts = [...accounts, account];
          return { account };
        },
        archiveAccount: (req) => (log("ArchiveAccount", req), {}),
        listCategories: (req) => (log("ListCategories", req), { categories }),
        createCategory: (req) => {
          log("CreateCategory", req);
          const category = create(CategorySchema, { ...req, $typeName: undefined, id: `c${categories.length + 1}` });
          categories = [...categories, category];
          return { category };
        },
        archiveCategory: (req) => (log("ArchiveCategory", req), {}),
        listTransactions: (req) => (log("ListTransactions", req), { transactions }),
        createTransaction: (req) => {
          log("CreateTransaction", req);
          const transaction = create(TransactionSchema, { ...req, $typeName: undefined, id: `t${transactions.length + 1}` });
          transactions = [...transactions, transaction];
          return { transaction };
        },
        listTransfers: (req) => (log("ListTransfers", req), { transfers: [] }),
        createTransfer: (req) => (log("CreateTransfer", req), {}),
        listMonthlyBudgets: (req) => (log("ListMonthlyBudgets", req), { budgets: [] }),
        upsertMonthlyBudget: (req) => (log("UpsertMonthlyBudget", req), {}),
        getAnalytics: (req) => (log("GetAnalytics", req), { analytics: { month: req.month, currencyCode: req.currencyCode } }),
      });
      service(CurrenciesService, {
        listCurrencies: (req) => (
          log("ListCurrencies", req),
          {
            currencies: [
              { code: "PLN", kind: 1 },
              { code: "EUR", kind: 1 },
              { code: "BTC", kind: 2 },
              { code: "USDT", kind: 2 },
            ],
          }
        ),
      });
    }),
  );
});
afterEach(() => {
  cleanup();
  signOut();
  setClientTransport(undefined);
  document.querySelectorAll(".ask-root").forEach((node) => node.remove());
});

function open(id = workspaceId) {
  return render(
    <QueryClientProvider client={createQueryClient()}>
      <BalancesWorkspace workspaceId={id} />
    </QueryClientProvider>,
  );
}

const message = () => useShellStore.getState().globalMessage;
const count = (method: string) => calls.filter((c) => c.method === method).length;
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement | HTMLSelectElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });
const section = (id: string) => fireEvent.click(document.querySelector(`[data-section="${id}"]`)!);
const loaded = () => waitFor(() => expect(count("GetAnalytics")).toBeGreaterThan(0));

describe("the gate", () => {
  it("with a local workspace calls nothing and disables the forms", async () => {
    open("workspace:default");
    section("accounts");
    expect((screen.getByRole("button", { name: "Save account" }) as HTMLButtonElement).disabled).toBe(true);
    await act(() => new Promise((resolve) => setTimeout(resolve, 30)));
    expect(calls).toEqual([]);
  });
});

describe("sections", () => {
  it("read in order, and the overview's action opens analytics", async () => {
    open();
    await loaded();
    expect([...document.querySelectorAll(".budget-nav button")].map((b) => b.textContent)).toEqual(["Overview", "Accounts", "Transactions", "Categories", "Budget Plan", "Analytics", "Transfers"]);
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Family finance cockpit");
    fireEvent.click(screen.getByRole("button", { name: "Review health" }));
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Outcome analytics");
    section("transfers");
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Own-account transfers");
    fireEvent.click(screen.getByRole("button", { name: "New transfer" }));
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Own-account transfers");
  });
});

describe("accounts", () => {
  it("saves a crypto code upper-cased, and a switch to bank without that fiat code sets PLN", async () => {
    open();
    await loaded();
    section("accounts");
    await waitFor(() => expect(count("ListCurrencies")).toBe(1));
    type("Type", "5");
    type("Currency", "usdt");
    fireEvent.click(screen.getByRole("button", { name: "Save account" }));
    await waitFor(() => expect(count("CreateAccount")).toBe(1));
    const sent = calls.find((c) => c.method === "CreateAccount")!.request;
    expect([sent.currencyCode, sent.type, sent.name, sent.visibility, sent.openingBalanceMinorUnits]).toEqual(["USDT", 5, "Family checking", 1, 0n]);
    await waitFor(() => expect(field("Currency").value).toBe("PLN"));
    type("Type", "5");
    type("Currency", "usdt");
    type("Type", "1");
    expect(field("Currency").value).toBe("PLN");
  });

  it("a failure keeps the form and shows the server's sentence with the three steps; a success brings the roadmap back", async () => {
    open();
    await loaded();
    expect(message()).toMatchObject({ title: "Balances roadmap", description: "Следующие production flows для семейного финансового workspace.", tone: "info" });
    expect(message()!.steps).toEqual(["Income / Expense transactions", "Categories", "Monthly budget plan", "Analytics", "Transfers между своими счетами"]);
    section("accounts");
    failNext.CreateAccount = () => {
      throw new ConnectError("", Code.AlreadyExists, undefined, [{ desc: ErrorDetailSchema, value: { msg: "Account name is taken." } }]);
    };
    type("Name", "Savings");
    fireEvent.click(screen.getByRole("button", { name: "Save account" }));
    await waitFor(() => expect(message()?.title).toBe("Balance action failed"));
    expect(message()).toMatchObject({ description: "Account name is taken.", steps: ["Проверь обязательные поля", "Проверь права пользователя", "Повтори действие"], tone: "error" });
    expect(field("Name").value).toBe("Savings");
    fireEvent.click(screen.getByRole("button", { name: "Save account" }));
    await waitFor(() => expect(message()?.title).toBe("Balances roadmap"));
    expect(field("Name").value).toBe("Family checking");
  });

  it("leaving the workspace clears the message", async () => {
    const view = open();
    await loaded();
    expect(message()).not.toBeNull();
    view.unmount();
    expect(message()).toBeNull();
  });
});

describe("transactions", () => {
  beforeEach(() => {
    accounts = [create(AccountSchema, { id: "a1", name: "Family checking", type: 1, currencyCode: "PLN" })];
    categories = [create(CategorySchema, { id: "c1", name: "Groceries", direction: 2 }), create(CategorySchema, { id: "c2", name: "Salary", direction: 1 })];
  });

  it.each([
    ["1,5", 150n],
    ["-3", -300n],
  ])("sends %j as %s minor units", async (text, minor) => {
    open();
    await loaded();
    section("transactions");
    type("Amount", text);
    fireEvent.click(screen.getByRole("button", { name: "Save transaction" }));
    await waitFor(() => expect(count("CreateTransaction")).toBe(1));
    expect(calls.find((c) => c.method === "CreateTransaction")!.request).toMatchObject({ amountMinorUnits: minor, accountId: "a1", categoryId: "c1", direction: 2, currencyCode: "PLN" });
  });

  it("refuses 1.234 with the amount sentence and no call", async () => {
    open();
    await loaded();
    section("transactions");
    type("Amount", "1.234");
    fireEvent.click(screen.getByRole("button", { name: "Save transaction" }));
    expect(message()).toMatchObject({ title: "Balance action failed", description: "Amount must be a decimal number with up to 2 fractional digits." });
    expect(count("CreateTransaction")).toBe(0);
  });

  it("after a save fetches the six lists once more and not the catalogue, and keeps account, category and direction", async () => {
    open();
    await loaded();
    await waitFor(() => expect(count("ListCurrencies")).toBe(1));
    section("transactions");
    type("Direction", "1");
    type("Category", "c2");
    type("Amount", "10");
    type("Merchant", "Employer");
    const before = Object.fromEntries(["ListAccounts", "ListCategories", "ListTransactions", "ListTransfers", "ListMonthlyBudgets", "GetAnalytics", "ListCurrencies"].map((m) => [m, count(m)]));
    fireEvent.click(screen.getByRole("button", { name: "Save transaction" }));
    await waitFor(() => expect(count("GetAnalytics")).toBe(before.GetAnalytics + 1));
    for (const method of ["ListAccounts", "ListCategories", "ListTransactions", "ListTransfers", "ListMonthlyBudgets"]) expect(count(method)).toBe(before[method] + 1);
    expect(count("ListCurrencies")).toBe(before.ListCurrencies);
    expect([field("Direction").value, field("Category").value, field("Account").value, field("Amount").value, field("Merchant").value]).toEqual(["1", "c2", "a1", "0.00", ""]);
    expect(within(document.querySelector('[data-list="transactions"]') as HTMLElement).getByText("Employer")).toBeTruthy();
  });
  it("fetches the analytics of the working currency only, once after a save", async () => {
    open();
    await loaded();
    section("accounts");
    type("Currency", "eur");
    await waitFor(() => expect(calls.filter((c) => c.method === "GetAnalytics").map((c) => c.request.currencyCode)).toEqual(["PLN", "EUR"]));
    section("transactions");
    fireEvent.click(screen.getByRole("button", { name: "Save transaction" }));
    await waitFor(() => expect(count("ListMonthlyBudgets")).toBe(2));
    await act(() => new Promise((resolve) => setTimeout(resolve, 30)));
    // The plan and the analytics follow the account form's currency; the PLN figures are not asked again.
    expect(calls.filter((c) => c.method === "GetAnalytics").map((c) => c.request.currencyCode)).toEqual(["PLN", "EUR", "EUR"]);
    expect(calls.find((c) => c.method === "CreateTransaction")!.request.currencyCode).toBe("PLN");
  });
});

describe("categories", () => {
  it("refuses to delete a category this month's transactions use; an unused one asks first", async () => {
    accounts = [create(AccountSchema, { id: "a1", name: "Family checking", currencyCode: "PLN" })];
    categories = [create(CategorySchema, { id: "c1", name: "Groceries", direction: 2 }), create(CategorySchema, { id: "c2", name: "Fun", direction: 2 })];
    transactions = [create(TransactionSchema, { id: "t1", accountId: "a1", categoryId: "c1", direction: 2, amountMinorUnits: 100n, currencyCode: "PLN" })];
    open();
    await loaded();
    section("categories");
    await screen.findByText("Groceries · Expense");
    const [used, unused] = screen.getAllByRole("button", { name: "Delete category" });
    fireEvent.click(used);
    expect(message()).toMatchObject({ title: "Balance action failed", description: "Category is used by transactions or budget plans" });
    fireEvent.click(unused);
    const dialog = await screen.findByRole("alertdialog");
    fireEvent.click(within(dialog).getByRole("button", { name: "Delete category" }));
    await waitFor(() => expect(count("ArchiveCategory")).toBe(1));
    expect(calls.find((c) => c.method === "ArchiveCategory")!.request.id).toBe("c2");
  });
});
