// The Budget workspace's texts: sections, enum labels, form labels and defaults, list titles and
// empty texts, currency hints, and the global messages (the Russian ones verbatim), in one place.

export const sections = [
  { id: "overview", label: "Overview", title: "Family finance cockpit", action: "Review health" },
  { id: "accounts", label: "Accounts", title: "Accounts and wallets", action: "Add account" },
  { id: "transactions", label: "Transactions", title: "Income and expenses", action: "Add transaction" },
  { id: "categories", label: "Categories", title: "Category system", action: "Add category" },
  { id: "budget", label: "Budget Plan", title: "Monthly plan", action: "Create plan" },
  { id: "analytics", label: "Analytics", title: "Outcome analytics", action: "Inspect" },
  { id: "transfers", label: "Transfers", title: "Own-account transfers", action: "New transfer" },
] as const;

export type SectionId = (typeof sections)[number]["id"];

/** By the enums' numbers. */
export const accountTypeLabels: Record<number, string> = {
  1: "Bank account",
  2: "Cash wallet",
  3: "Credit card",
  4: "Savings",
  5: "Crypto",
  6: "Investment",
};
export const visibilityLabels: Record<number, string> = { 1: "Shared family account", 2: "Private account" };
export const directionLabels: Record<number, string> = { 1: "Income", 2: "Expense" };

export const texts = {
  title: "Family budget",
  notReady: "Open a synced workspace to keep the family budget.",
  totalBalance: "Total balance",
  income: "Income",
  expense: "Expense",
  plannedExpense: "Planned expense",
  savings: "Savings",
  categorySpend: "Category spend",
  thisMonth: (month: string) => `This month (${month})`,
  defaults: {
    accountName: "Family checking",
    currency: "PLN",
    amount: "0.00",
    categoryName: "Groceries",
    colour: "#2f9f90",
  },
  fields: {
    name: "Name",
    type: "Type",
    visibility: "Visibility",
    currency: "Currency",
    openingBalance: "Opening balance",
    direction: "Direction",
    colour: "Colour",
    account: "Account",
    category: "Category",
    amount: "Amount",
    date: "Date",
    merchant: "Merchant",
    note: "Note",
    month: "Month",
    plannedAmount: "Planned amount",
    source: "From account",
    target: "To account",
  },
  uncategorised: "No category",
  save: {
    account: "Save account",
    category: "Save category",
    transaction: "Save transaction",
    plan: "Save plan",
    transfer: "Save transfer",
  },
  archive: {
    account: "Archive account",
    category: "Delete category",
    accountQuestion: (name: string) => `Archive the account "${name}"?`,
    categoryQuestion: (name: string) => `Delete the category "${name}"?`,
    categoryInUse: "Category is used by transactions or budget plans",
  },
  hints: {
    loading: "Loading currency catalog...",
    unavailable: "Currency catalog is unavailable. You can still type a known currency or asset symbol.",
    crypto: "Choose a crypto asset from the catalog or type a symbol: BTC, ETH, USDT, SOL...",
    fiat: "Choose a fiat currency from the catalog or type a code: PLN, EUR, USD, GBP...",
  },
  errors: {
    currency: "Enter a valid currency code.",
    account: "Choose an account first.",
    category: "Choose a category first.",
    accounts: "Choose both accounts first.",
  },
  lists: {
    transaction: "Transaction",
    plan: "Monthly planned limit",
    arrow: " → ",
    emptyTransactions: "No transactions this month.",
    emptyTransfers: "No transfers yet.",
    emptyPlans: "No monthly plans yet.",
    emptyCategories: "No categories yet.",
    emptyCategorySpend: "No planned category spending yet.",
    emptyAccounts: "No accounts yet",
  },
  details: "Details",
  messages: {
    failedTitle: "Balance action failed",
    fallback: "Unexpected balances error.",
    failedSteps: ["Проверь обязательные поля", "Проверь права пользователя", "Повтори действие"],
    roadmapTitle: "Balances roadmap",
    roadmapDescription: "Следующие production flows для семейного финансового workspace.",
    roadmapSteps: ["Income / Expense transactions", "Categories", "Monthly budget plan", "Analytics", "Transfers между своими счетами"],
  },
};
