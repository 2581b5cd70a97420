// The budget's server data in the query cache: six lists per organisation, workspace and month,
// the currency catalogue for 5 minutes, and the refetch of all six after any change.
import { useQuery, type QueryClient } from "@tanstack/react-query";
import { BalancesService } from "../gen/movrane/balances/v1/balances_pb.js";
import { CurrenciesService } from "../gen/movrane/currencies/v1/currencies_pb.js";
import { serviceClient } from "../server/clients";
import type { BackendScope } from "../shell/workspaceIds";

export const balancesClient = () => serviceClient(BalancesService);
export const currenciesClient = () => serviceClient(CurrenciesService);

export const currenciesStaleMs = 5 * 60_000;

const base = (scope: BackendScope | null) => ["balances", scope?.organizationId ?? "", scope?.workspaceId ?? ""] as const;

export const keys = {
  accounts: (scope: BackendScope | null) => [...base(scope), "accounts"] as const,
  categories: (scope: BackendScope | null) => [...base(scope), "categories"] as const,
  transactions: (scope: BackendScope | null, month: string) => [...base(scope), "transactions", month] as const,
  transfers: (scope: BackendScope | null) => [...base(scope), "transfers"] as const,
  budgets: (scope: BackendScope | null, month: string) => [...base(scope), "budgets", month] as const,
  analytics: (scope: BackendScope | null, month: string, currency: string) => [...base(scope), "analytics", month, currency] as const,
  currencies: (scope: BackendScope | null) => [...base(scope), "currencies"] as const,
};

/** The six lists a change can alter: all of them are fetched again after one. */
export const changedByAnyAction = ["accounts", "categories", "transactions", "transfers", "budgets", "analytics"] as const;

/** Marks all six stale and fetches the ones on screen once (an older month's or currency's waits for its next use). */
export async function refetchAfterChange(queryClient: QueryClient, scope: BackendScope): Promise<void> {
  await Promise.all(changedByAnyAction.map((name) => queryClient.invalidateQueries({ queryKey: [...base(scope), name] })));
}

export function useBudgetData(scope: BackendScope | null, month: string, currency: string) {
  const enabled = scope !== null;
  const s = scope!;
  const accounts = useQuery({ queryKey: keys.accounts(scope), enabled, queryFn: async () => (await balancesClient().listAccounts(s)).accounts });
  const categories = useQuery({ queryKey: keys.categories(scope), enabled, queryFn: async () => (await balancesClient().listCategories(s)).categories });
  const transactions = useQuery({
    queryKey: keys.transactions(scope, month),
    enabled,
    queryFn: async () => (await balancesClient().listTransactions({ ...s, month })).transactions,
  });
  const transfers = useQuery({ queryKey: keys.transfers(scope), enabled, queryFn: async () => (await balancesClient().listTransfers(s)).transfers });
  const budgets = useQuery({ queryKey: keys.budgets(scope, month), enabled, queryFn: async () => (await balancesClient().listMonthlyBudgets({ ...s, month })).budgets });
  const analytics = useQuery({
    queryKey: keys.analytics(scope, month, currency),
    enabled,
    queryFn: async () => (await balancesClient().getAnalytics({ ...s, month, currencyCode: currency })).analytics ?? null,
  });
  const currencies = useQuery({
    queryKey: keys.currencies(scope),
    enabled,
    staleTime: currenciesStaleMs,
    queryFn: async () => (await currenciesClient().listCurrencies(s)).currencies,
  });
  return { accounts, categories, transactions, transfers, budgets, analytics, currencies };
}
