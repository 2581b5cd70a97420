// The Budget workspace: sections for the overview, accounts, transactions, categories, the monthly
// plan, analytics and transfers, each with its form and list; failures and the roadmap in the
// shell's global message.
import { useEffect, useId, useState, type ReactNode } from "react";
import { useQueryClient } from "@tanstack/react-query";
import type { Account, Category } from "../gen/movrane/balances/v1/balances_pb.js";
import { ask } from "../shell/ask";
import { useShellSession } from "../shell/session";
import { backendScope, type BackendScope } from "../shell/workspaceIds";
import {
  categoryInUse,
  checkAccount,
  checkPlan,
  checkTransaction,
  checkTransfer,
  currencyOf,
  defaultAccountForm,
  defaultCategoryForm,
  defaultPlanForm,
  defaultTransactionForm,
  defaultTransferForm,
  firstCategoryOf,
  live,
  workingCurrency,
  type AccountForm,
  type CategoryForm,
  type PlanForm,
  type TransactionForm,
  type TransferForm,
} from "./forms";
import { clearMessage, showFailure, showRoadmap } from "./messages";
import { budgetProgress, filterColour, formatAmount, isCryptoAccount, monthUtc, switchAccountKind, totalsByCurrency } from "./money";
import { balancesClient, refetchAfterChange, useBudgetData } from "./queries";
import { accountTypeLabels, directionLabels, sections, texts, visibilityLabels, type SectionId } from "./strings";
import "./balances.css";

const f = texts.fields;
const l = texts.lists;

// The label names its control by id, so a select's name is its label alone, not the label and the chosen option.
function Field({ label, children }: { label: string; children(id: string): ReactNode }) {
  const id = useId();
  return (
    <div className="budget-field">
      <label htmlFor={id}>{label}</label>
      {children(id)}
    </div>
  );
}

function Choice({ label, value, options, onChange, disabled }: { label: string; value: string | number; options: [string | number, string][]; onChange(v: string): void; disabled: boolean }) {
  return (
    <Field label={label}>
      {(id) => (
        <select id={id} value={value} disabled={disabled} onChange={(e) => onChange(e.target.value)}>
          {options.map(([v, text]) => (
            <option key={v} value={v}>
              {text}
            </option>
          ))}
        </select>
      )}
    </Field>
  );
}

function Text({ label, value, onChange, disabled, type = "text", list }: { label: string; value: string; onChange(v: string): void; disabled: boolean; type?: string; list?: string }) {
  return <Field label={label}>{(id) => <input id={id} type={type} value={value} list={list} disabled={disabled} onChange={(e) => onChange(e.target.value)} />}</Field>;
}

const labelsOf = (labels: Record<number, string>): [number, string][] => Object.entries(labels).map(([k, v]) => [Number(k), v]);

export default function BalancesWorkspace({ workspaceId }: { workspaceId: string }) {
  const session = useShellSession();
  const scope = backendScope(session?.organizationId ?? "", workspaceId);
  const queryClient = useQueryClient();
  const [section, setSection] = useState<SectionId>("overview");
  const [accountForm, setAccountForm] = useState<AccountForm>(defaultAccountForm);
  const [categoryForm, setCategoryForm] = useState<CategoryForm>(() => defaultCategoryForm());
  const month = monthUtc();
  const working = workingCurrency(accountForm);
  const data = useBudgetData(scope, month, working);
  const accounts = live(data.accounts.data ?? []);
  const categories = live(data.categories.data ?? []);
  const transactions = data.transactions.data ?? [];
  const transfers = data.transfers.data ?? [];
  const plans = data.budgets.data ?? [];
  const catalogue = data.currencies.data ?? [];
  const [transaction, setTransaction] = useState<TransactionForm | null>(null);
  const [plan, setPlan] = useState<PlanForm | null>(null);
  const [transfer, setTransfer] = useState<TransferForm | null>(null);
  const [busy, setBusy] = useState(false);
  // Forms that pick accounts or categories start once those lists are known.
  const txForm = transaction ?? defaultTransactionForm(accounts, categories);
  const planForm = plan ?? defaultPlanForm(categories);
  const transferForm = transfer ?? defaultTransferForm(accounts);
  const disabled = scope === null || busy;

  useEffect(() => {
    showRoadmap();
    return clearMessage;
  }, []);

  async function act(run: (s: BackendScope) => Promise<void>, after: () => void, to: SectionId) {
    if (scope === null || busy) return;
    setBusy(true);
    try {
      await run(scope);
      after();
      setSection(to);
      showRoadmap();
      await refetchAfterChange(queryClient, scope);
    } catch (error) {
      showFailure(error);
    } finally {
      setBusy(false);
    }
  }

  const fail = (error: string) => showFailure(new Error(error));

  function saveAccount() {
    const checked = checkAccount(accountForm);
    if (!checked.ok) return fail(checked.error);
    void act(
      async (s) => {
        await balancesClient().createAccount({ ...s, name: accountForm.name.trim(), type: accountForm.type, visibility: accountForm.visibility, currencyCode: checked.value.currency, openingBalanceMinorUnits: checked.value.opening });
      },
      () => setAccountForm(defaultAccountForm()),
      "accounts",
    );
  }

  function saveCategory() {
    const colour = filterColour(categoryForm.colour);
    void act(
      async (s) => {
        await balancesClient().createCategory({ ...s, name: categoryForm.name.trim(), direction: categoryForm.direction, color: colour });
      },
      () => setCategoryForm(defaultCategoryForm(categoryForm.direction)),
      "categories",
    );
  }

  function saveTransaction() {
    const checked = checkTransaction(txForm);
    if (!checked.ok) return fail(checked.error);
    void act(
      async (s) => {
        await balancesClient().createTransaction({
          ...s,
          accountId: txForm.accountId,
          categoryId: txForm.categoryId,
          direction: txForm.direction,
          amountMinorUnits: checked.value,
          currencyCode: currencyOf(accounts, txForm.accountId, working),
          occurredOn: txForm.occurredOn,
          merchant: txForm.merchant.trim(),
          note: txForm.note.trim(),
        });
      },
      () => setTransaction(defaultTransactionForm(accounts, categories, { accountId: txForm.accountId, categoryId: txForm.categoryId, direction: txForm.direction })),
      "transactions",
    );
  }

  function savePlan() {
    const checked = checkPlan(planForm);
    if (!checked.ok) return fail(checked.error);
    void act(
      async (s) => {
        await balancesClient().upsertMonthlyBudget({ ...s, categoryId: planForm.categoryId, month, plannedAmountMinorUnits: checked.value, currencyCode: working });
      },
      () => setPlan(defaultPlanForm(categories)),
      "budget",
    );
  }

  function saveTransfer() {
    const checked = checkTransfer(transferForm);
    if (!checked.ok) return fail(checked.error);
    void act(
      async (s) => {
        await balancesClient().createTransfer({
          ...s,
          sourceAccountId: transferForm.sourceAccountId,
          targetAccountId: transferForm.targetAccountId,
          amountMinorUnits: checked.value,
          currencyCode: currencyOf(accounts, transferForm.sourceAccountId, working),
          occurredOn: transferForm.occurredOn,
          note: transferForm.note.trim(),
        });
      },
      () => setTransfer(defaultTransferForm(accounts, { sourceAccountId: transferForm.sourceAccountId, targetAccountId: transferForm.targetAccountId })),
      "transfers",
    );
  }

  async function archiveAccount(account: Account) {
    if (!(await ask(texts.archive.accountQuestion(account.name), { confirmLabel: texts.archive.account, danger: true }))) return;
    void act(async (s) => void (await balancesClient().archiveAccount({ ...s, id: account.id })), () => {}, "accounts");
  }

  async function archiveCategory(category: Category) {
    if (categoryInUse(category.id, transactions, plans)) return fail(texts.archive.categoryInUse);
    if (!(await ask(texts.archive.categoryQuestion(category.name), { confirmLabel: texts.archive.category, danger: true }))) return;
    void act(async (s) => void (await balancesClient().archiveCategory({ ...s, id: category.id })), () => {}, "categories");
  }

  const crypto = isCryptoAccount(accountForm.type);
  const hint = data.currencies.isPending ? texts.hints.loading : data.currencies.isError || catalogue.length === 0 ? texts.hints.unavailable : crypto ? texts.hints.crypto : texts.hints.fiat;
  const suggestions = catalogue.filter((c) => c.kind === (crypto ? 2 : 1)).map((c) => c.code);
  const accountName = (id: string) => accounts.find((a) => a.id === id)?.name ?? data.accounts.data?.find((a) => a.id === id)?.name ?? "";
  const categoryName = (id: string) => (data.categories.data ?? []).find((c) => c.id === id)?.name ?? "";
  const analytics = data.analytics.data ?? null;
  const totals = totalsByCurrency(accounts);
  const spentOf = (categoryId: string) => analytics?.categorySpend.find((c) => c.categoryId === categoryId)?.amountMinorUnits ?? 0n;
  const current = sections.find((s) => s.id === section)!;

  const figures = analytics && (
    <dl className="budget-figures">
      <dt>{texts.income}</dt>
      <dd>{formatAmount(analytics.incomeMinorUnits, working)}</dd>
      <dt>{texts.expense}</dt>
      <dd>{formatAmount(analytics.expenseMinorUnits, working)}</dd>
      <dt>{texts.plannedExpense}</dt>
      <dd>{formatAmount(analytics.plannedExpenseMinorUnits, working)}</dd>
      <dt>{texts.savings}</dt>
      <dd>{formatAmount(analytics.savingsMinorUnits, working)}</dd>
    </dl>
  );

  let content: ReactNode;
  if (section === "overview") {
    content = (
      <>
        <section aria-label={texts.totalBalance}>
          <h3>{texts.totalBalance}</h3>
          <ul className="budget-totals">
            {totals.length === 0 ? <li>0.00</li> : totals.map((t) => <li key={t.currencyCode}>{formatAmount(t.minor, t.currencyCode)}</li>)}
          </ul>
        </section>
        <h3>{texts.thisMonth(month)}</h3>
        {figures}
      </>
    );
  } else if (section === "accounts") {
    content = (
      <>
        <form className="budget-form" onSubmit={(e) => (e.preventDefault(), saveAccount())}>
          <Text label={f.name} value={accountForm.name} disabled={disabled} onChange={(name) => setAccountForm({ ...accountForm, name })} />
          <Choice
            label={f.type}
            value={accountForm.type}
            disabled={disabled}
            options={labelsOf(accountTypeLabels)}
            onChange={(v) => {
              const type = Number(v);
              const kindChanged = isCryptoAccount(type) !== isCryptoAccount(accountForm.type);
              setAccountForm({ ...accountForm, type, currency: kindChanged ? switchAccountKind(accountForm.currency, type, catalogue) : accountForm.currency });
            }}
          />
          <Choice label={f.visibility} value={accountForm.visibility} disabled={disabled} options={labelsOf(visibilityLabels)} onChange={(v) => setAccountForm({ ...accountForm, visibility: Number(v) })} />
          <Text label={f.currency} value={accountForm.currency} list="budget-currencies" disabled={disabled} onChange={(currency) => setAccountForm({ ...accountForm, currency })} />
          <datalist id="budget-currencies">
            {suggestions.map((code) => (
              <option key={code} value={code} />
            ))}
          </datalist>
          <p className="budget-hint">{hint}</p>
          <Text label={f.openingBalance} value={accountForm.opening} disabled={disabled} onChange={(opening) => setAccountForm({ ...accountForm, opening })} />
          <button type="submit" className="primary" disabled={disabled}>
            {texts.save.account}
          </button>
        </form>
        <ul className="budget-list" data-list="accounts">
          {accounts.length === 0 && <li className="budget-empty">{l.emptyAccounts}</li>}
          {accounts.map((a) => (
            <li key={a.id}>
              <details>
                <summary>
                  <span>{a.name}</span> <span>{formatAmount(a.currentBalanceMinorUnits, a.currencyCode)}</span>
                </summary>
                <p>{`${accountTypeLabels[a.type] ?? ""} · ${visibilityLabels[a.visibility] ?? ""} · ${a.currencyCode}`}</p>
                <button type="button" className="danger" disabled={disabled} onClick={() => void archiveAccount(a)}>
                  {texts.archive.account}
                </button>
              </details>
            </li>
          ))}
        </ul>
      </>
    );
  } else if (section === "transactions") {
    const shown = transactions.slice(0, 8);
    const directionCategories = categories.filter((c) => c.direction === txForm.direction);
    content = (
      <>
        <form className="budget-form" onSubmit={(e) => (e.preventDefault(), saveTransaction())}>
          <Choice label={f.account} value={txForm.accountId} disabled={disabled} options={accounts.map((a) => [a.id, a.name])} onChange={(accountId) => setTransaction({ ...txForm, accountId })} />
          <Choice
            label={f.direction}
            value={txForm.direction}
            disabled={disabled}
            options={labelsOf(directionLabels)}
            onChange={(v) => setTransaction({ ...txForm, direction: Number(v), categoryId: firstCategoryOf(categories, Number(v)) })}
          />
          <Choice
            label={f.category}
            value={txForm.categoryId}
            disabled={disabled}
            options={[["", texts.uncategorised], ...directionCategories.map((c): [string, string] => [c.id, c.name])]}
            onChange={(categoryId) => setTransaction({ ...txForm, categoryId })}
          />
          <Text label={f.amount} value={txForm.amount} disabled={disabled} onChange={(amount) => setTransaction({ ...txForm, amount })} />
          <Text label={f.date} type="date" value={txForm.occurredOn} disabled={disabled} onChange={(occurredOn) => setTransaction({ ...txForm, occurredOn })} />
          <Text label={f.merchant} value={txForm.merchant} disabled={disabled} onChange={(merchant) => setTransaction({ ...txForm, merchant })} />
          <Text label={f.note} value={txForm.note} disabled={disabled} onChange={(note) => setTransaction({ ...txForm, note })} />
          <button type="submit" className="primary" disabled={disabled}>
            {texts.save.transaction}
          </button>
        </form>
        <ul className="budget-list" data-list="transactions">
          {shown.length === 0 && <li className="budget-empty">{l.emptyTransactions}</li>}
          {shown.map((t) => (
            <li key={t.id}>
              <span>{t.merchant || categoryName(t.categoryId) || l.transaction}</span>
              <span>{formatAmount(t.direction === 2 ? -t.amountMinorUnits : t.amountMinorUnits, t.currencyCode)}</span>
            </li>
          ))}
        </ul>
      </>
    );
  } else if (section === "categories") {
    content = (
      <>
        <form className="budget-form" onSubmit={(e) => (e.preventDefault(), saveCategory())}>
          <Text label={f.name} value={categoryForm.name} disabled={disabled} onChange={(name) => setCategoryForm({ ...categoryForm, name })} />
          <Choice label={f.direction} value={categoryForm.direction} disabled={disabled} options={labelsOf(directionLabels)} onChange={(v) => setCategoryForm({ ...categoryForm, direction: Number(v) })} />
          <Text label={f.colour} value={categoryForm.colour} disabled={disabled} onChange={(v) => setCategoryForm({ ...categoryForm, colour: filterColour(v) })} />
          <button type="submit" className="primary" disabled={disabled}>
            {texts.save.category}
          </button>
        </form>
        <ul className="budget-list" data-list="categories">
          {categories.length === 0 && <li className="budget-empty">{l.emptyCategories}</li>}
          {categories.map((c) => (
            <li key={c.id}>
              <span className="budget-swatch" style={{ background: c.color }} />
              <span>{`${c.name} · ${directionLabels[c.direction] ?? ""}`}</span>
              <button type="button" disabled={disabled} onClick={() => void archiveCategory(c)}>
                {texts.archive.category}
              </button>
            </li>
          ))}
        </ul>
      </>
    );
  } else if (section === "budget") {
    const expenseCategories = categories.filter((c) => c.direction === 2);
    content = (
      <>
        <form className="budget-form" onSubmit={(e) => (e.preventDefault(), savePlan())}>
          <Choice label={f.category} value={planForm.categoryId} disabled={disabled} options={expenseCategories.map((c) => [c.id, c.name])} onChange={(categoryId) => setPlan({ ...planForm, categoryId })} />
          <Text label={f.plannedAmount} value={planForm.amount} disabled={disabled} onChange={(amount) => setPlan({ ...planForm, amount })} />
          <button type="submit" className="primary" disabled={disabled}>
            {texts.save.plan}
          </button>
        </form>
        <ul className="budget-list" data-list="plans">
          {plans.length === 0 && <li className="budget-empty">{l.emptyPlans}</li>}
          {plans.slice(0, 6).map((p) => {
            const percent = budgetProgress(spentOf(p.categoryId), p.plannedAmountMinorUnits);
            return (
              <li key={p.id} data-category={p.categoryId}>
                <span>{`${categoryName(p.categoryId)} · ${l.plan}`}</span>
                <span>{formatAmount(p.plannedAmountMinorUnits, p.currencyCode)}</span>
                <span className="budget-bar" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
                  <span style={{ width: `${percent}%` }} />
                </span>
              </li>
            );
          })}
        </ul>
      </>
    );
  } else if (section === "analytics") {
    const spend = analytics?.categorySpend ?? [];
    content = (
      <>
        {figures}
        <h3>{texts.categorySpend}</h3>
        <ul className="budget-list" data-list="category-spend">
          {spend.length === 0 && <li className="budget-empty">{l.emptyCategorySpend}</li>}
          {spend.map((c) => (
            <li key={c.categoryId}>
              <span>{c.categoryName}</span>
              <span>{`${formatAmount(c.amountMinorUnits, c.currencyCode)} / ${formatAmount(c.plannedAmountMinorUnits, c.currencyCode)}`}</span>
              <span className="budget-bar" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={budgetProgress(c.amountMinorUnits, c.plannedAmountMinorUnits)}>
                <span style={{ width: `${budgetProgress(c.amountMinorUnits, c.plannedAmountMinorUnits)}%` }} />
              </span>
            </li>
          ))}
        </ul>
      </>
    );
  } else {
    const accountOptions = accounts.map((a): [string, string] => [a.id, a.name]);
    content = (
      <>
        <form className="budget-form" onSubmit={(e) => (e.preventDefault(), saveTransfer())}>
          <Choice label={f.source} value={transferForm.sourceAccountId} disabled={disabled} options={accountOptions} onChange={(sourceAccountId) => setTransfer({ ...transferForm, sourceAccountId })} />
          <Choice label={f.target} value={transferForm.targetAccountId} disabled={disabled} options={[["", ""], ...accountOptions]} onChange={(targetAccountId) => setTransfer({ ...transferForm, targetAccountId })} />
          <Text label={f.amount} value={transferForm.amount} disabled={disabled} onChange={(amount) => setTransfer({ ...transferForm, amount })} />
          <Text label={f.date} type="date" value={transferForm.occurredOn} disabled={disabled} onChange={(occurredOn) => setTransfer({ ...transferForm, occurredOn })} />
          <Text label={f.note} value={transferForm.note} disabled={disabled} onChange={(note) => setTransfer({ ...transferForm, note })} />
          <button type="submit" className="primary" disabled={disabled}>
            {texts.save.transfer}
          </button>
        </form>
        <ul className="budget-list" data-list="transfers">
          {transfers.length === 0 && <li className="budget-empty">{l.emptyTransfers}</li>}
          {transfers.slice(0, 6).map((t) => (
            <li key={t.id}>
              <span>{`${accountName(t.sourceAccountId)}${l.arrow}${accountName(t.targetAccountId)}`}</span>
              <span>{formatAmount(t.amountMinorUnits, t.currencyCode)}</span>
            </li>
          ))}
        </ul>
      </>
    );
  }

  return (
    <div className="budget">
      <nav className="budget-nav" aria-label={texts.title}>
        <h1>{texts.title}</h1>
        {sections.map((s) => (
          <button key={s.id} type="button" data-section={s.id} aria-current={section === s.id ? "page" : undefined} onClick={() => setSection(s.id)}>
            {s.label}
          </button>
        ))}
      </nav>
      <main className="budget-main" data-section={section}>
        <header className="budget-head">
          <h2>{current.title}</h2>
          <button type="button" className="primary" onClick={() => (section === "overview" ? setSection("analytics") : document.querySelector<HTMLElement>(".budget-form input, .budget-form select")?.focus())}>
            {current.action}
          </button>
        </header>
        {scope === null && <p className="budget-empty">{texts.notReady}</p>}
        {content}
      </main>
    </div>
  );
}
