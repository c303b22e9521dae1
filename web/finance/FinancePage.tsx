// The money desk: what customers owe and paid, what the business owes and paid
// out, and the actions that settle them. Writes go through the store; rows that
// belong together (a payment and its payable's status, an allocation and its
// obligation's status, one billing run) are saved in one transaction, so a
// failure saves nothing and a retry never writes twice.
import { Loader2, Plus, RefreshCw } from 'lucide-react';
import { useRef, useState } from 'react';
import { ID_PREFIX, newId } from '../data/ids';
import { allocatedToObligation, obligationRemaining } from '../data/rules/allocation';
import { formatAmountInSyp } from '../data/rules/conversion';
import { nowIso, todayUtc } from '../data/rules/dates';
import { indexBy } from '../data/rules/indexes';
import { precisionOf } from '../data/rules/money';
import { appStorage } from '../data/storage/appStorage';
import type { EntityChange } from '../data/store/appContext';
import { useApp } from '../data/store/useApp';
import type { CompanyPayable, FinancialObligation, PaymentAllocation, PaymentMade, PaymentReceived } from '../data/types';
import { BUTTON_DARK, BUTTON_PRIMARY, INPUT_SIZED, ListFooter, PageHeading, TabBar, pageOf, useRowsInView } from '../kit';
import { HelpButton } from '../shell/helpers/HelpButton';
import { formatErrorMessage } from '../shell/helpers/errorMessage';
import { useToast } from '../data/toast/toastContext';
import {
  DeletePayableDialog,
  EMPTY_PAYABLE_FORM,
  PayPayableDialog,
  PayableForm,
  WaiverDialog,
  type PayableFormTexts,
  type PaymentTexts,
} from './FinanceDialogs';
import { CashInList, CashOutList, PayablesList, ReceivablesList } from './FinanceLists';
import {
  ALL_CURRENCIES,
  FINANCE_PAGE_SIZE,
  inCurrency,
  majorAmountText,
  notesAfterWaiver,
  payableLeft,
  payableStatusAfterPayment,
  planManualAllocation,
  checkPayableForm,
  checkPaymentMade,
  waiverReason,
  type FinanceList,
} from './financeRules';
import {
  LIST_BUTTONS,
  T,
  allocatedText,
  allocationAudit,
  generatedText,
  noBalanceText,
  skippedNoRateText,
  skippedText,
  waiverAudit,
} from './financeTexts';
import { generatePeriodicInvoices } from './periodicInvoices';

/** What the periodic run reads. */
const BILLING_LISTS = ['customerServices', 'serviceDefinitions', 'financialObligations', 'serviceCycles', 'currencies'] as const;

/** About how high a row of the lists is, px: the height held for rows not mounted yet. */
const FINANCE_ROW_HEIGHT = 76;

const EMPTY_PAYMENT: PaymentTexts = { amount: '', rate: '', method: 'bank_transfer', reference: '', notes: '' };

export function FinancePage() {
  const app = useApp();
  const { showToast } = useToast();
  const { customers, currencies, financialObligations, paymentsReceived, paymentAllocations, companyPayables, paymentsMade } = app;

  const [list, setList] = useState<FinanceList>('receivables');
  const [filter, setFilter] = useState(ALL_CURRENCIES);
  // Each list is drawn a page at a time; another list or currency starts at its first page.
  const [page, setPage] = useState(1);
  const [formOpen, setFormOpen] = useState(false);
  const [form, setForm] = useState<PayableFormTexts>(EMPTY_PAYABLE_FORM);
  const [savingPayable, setSavingPayable] = useState(false);
  const [paying, setPaying] = useState<CompanyPayable | null>(null);
  const [payment, setPayment] = useState<PaymentTexts>(EMPTY_PAYMENT);
  const [savingPayment, setSavingPayment] = useState(false);
  const [waiving, setWaiving] = useState<FinancialObligation | null>(null);
  const [reason, setReason] = useState('');
  const [savingWaiver, setSavingWaiver] = useState(false);
  const [deletingPayable, setDeletingPayable] = useState<CompanyPayable | null>(null);
  const [deleting, setDeleting] = useState(false);
  const [allocatingId, setAllocatingId] = useState<string | null>(null);
  const [generating, setGenerating] = useState(false);
  // State updates land after a render; a second press in between must find the action taken.
  const running = useRef(new Set<string>());

  async function once(key: string, action: () => Promise<void>): Promise<void> {
    if (running.current.has(key)) return;
    running.current.add(key);
    try {
      await action();
    } finally {
      running.current.delete(key);
    }
  }

  const money = (minor: number, code: string, rate?: number | null) => formatAmountInSyp(minor, code, currencies, rate);
  const customerName = (id: string) => indexBy(customers, 'id').get(id)?.name ?? T.missing;

  // ------------------------------------------------------------- payables

  const savePayable = () =>
    once('payable', async () => {
      const checked = checkPayableForm(form, currencies);
      if (!checked.ok) return showToast(checked.message, 'error');
      const { amountMinor: minor, exchangeRate: rate } = checked.value;
      const now = nowIso();
      const record: Partial<CompanyPayable> = {
        id: newId(ID_PREFIX.payable),
        payeeName: form.category === 'hosting' ? 'مزوّد السيرفرات' : 'مزوّد الخدمة',
        category: form.category,
        description: form.description,
        amountMinor: minor,
        currencyCode: form.currencyCode,
        exchangeRate: rate,
        issueDate: todayUtc(),
        dueDate: form.dueDate,
        status: 'pending',
        createdAt: now,
        updatedAt: now,
      };
      setSavingPayable(true);
      try {
        await app.createEntity('companyPayables', record, T.payableAudit + form.description);
        showToast(T.payableSaved, 'success');
        setFormOpen(false);
        setForm((texts) => ({ ...texts, description: '', amount: '', rate: '', dueDate: '' }));
      } catch (error) {
        showToast(formatErrorMessage(error, T.payableSaveFailed), 'error');
      } finally {
        setSavingPayable(false);
      }
    });

  const openPayment = (payable: CompanyPayable) => {
    const left = payableLeft(payable, paymentsMade);
    setPayment({ ...EMPTY_PAYMENT, amount: majorAmountText(left, precisionOf(currencies, payable.currencyCode)) });
    setPaying(payable);
  };

  const confirmPayment = () =>
    once('payment', async () => {
      if (!paying) return;
      const checked = checkPaymentMade(paying, payment, currencies);
      if (!checked.ok) return showToast(checked.message, 'error');
      const { amountMinor: minor, exchangeRate: rate } = checked.value;
      const status = payableStatusAfterPayment(minor, payableLeft(paying, paymentsMade));
      const record: Partial<PaymentMade> = {
        id: newId(ID_PREFIX.paymentMade),
        payableId: paying.id,
        paymentDate: todayUtc(),
        amountMinor: minor,
        currencyCode: paying.currencyCode,
        exchangeRate: rate,
        paymentMethod: payment.method,
        ...(payment.reference ? { referenceNumber: payment.reference } : {}),
        ...(payment.notes ? { notes: payment.notes } : {}),
        createdAt: nowIso(),
      };
      const changes: EntityChange[] = [
        { kind: 'create', collection: 'paymentsMade', record, notes: `${T.payAudit}${payment.amount} ${paying.currencyCode}` },
        {
          kind: 'update',
          collection: 'companyPayables',
          id: paying.id,
          patch: { status },
          notes: T.payStatusAudit + (status === 'paid' ? 'مسدد بالكامل' : 'مسدد جزئياً'),
        },
      ];
      setSavingPayment(true);
      try {
        await app.applyChanges(changes);
        showToast(T.paySaved, 'success');
        setPaying(null);
        setPayment(EMPTY_PAYMENT);
      } catch (error) {
        showToast(formatErrorMessage(error, T.payFailed), 'error');
      } finally {
        setSavingPayment(false);
      }
    });

  const askDelete = (payable: CompanyPayable) => {
    if (paymentsMade.some((made) => made.payableId === payable.id)) return showToast(T.deleteRefused, 'error');
    setDeletingPayable(payable);
  };

  const confirmDelete = () =>
    once('delete', async () => {
      if (!deletingPayable) return;
      setDeleting(true);
      try {
        await app.deleteEntityPermanently('companyPayables', deletingPayable.id, T.deleteAudit + deletingPayable.description);
        showToast(T.deleted, 'success');
        setDeletingPayable(null);
      } catch (error) {
        showToast(formatErrorMessage(error, T.deleteFailed), 'error');
      } finally {
        setDeleting(false);
      }
    });

  // ---------------------------------------------------------- receivables

  const allocate = (listed: FinancialObligation) =>
    once('allocate', async () => {
      setAllocatingId(listed.id);
      try {
        // Another screen (or a press a moment ago) may have used the balance: the lists in
        // memory serve only while they hold all that storage holds, else they are read afresh.
        const held = app.upToDateLists(['paymentsReceived', 'paymentAllocations'] as const);
        const [payments, allocations, current] = await Promise.all([
          held?.paymentsReceived ?? appStorage.getAll('paymentsReceived'),
          held?.paymentAllocations ?? appStorage.getAll('paymentAllocations'),
          appStorage.getById('financialObligations', listed.id),
        ]);
        const obligation = current ?? listed;
        const plan = planManualAllocation(obligation, payments, allocations, customers);
        if (plan.kind === 'no-balance') return showToast(noBalanceText(plan.customerLabel, obligation.currencyCode), 'warning');
        if (plan.kind === 'settled') return showToast(T.settled, 'info');
        const record: PaymentAllocation = {
          id: newId(ID_PREFIX.allocation),
          paymentId: plan.payment.id,
          obligationId: obligation.id,
          allocatedAmountMinor: plan.amountMinor,
          allocationDate: todayUtc(),
          createdAt: nowIso(),
        };
        await app.applyChanges([
          { kind: 'create', collection: 'paymentAllocations', record: { ...record }, notes: allocationAudit(plan.payment.id, obligation.description) },
          { kind: 'update', collection: 'financialObligations', id: obligation.id, patch: { status: plan.status }, notes: T.allocateStatusAudit },
        ]);
        showToast(allocatedText(money(plan.amountMinor, obligation.currencyCode, obligation.exchangeRate)), 'success');
      } catch (error) {
        showToast(formatErrorMessage(error, T.allocateFailed), 'error');
      } finally {
        setAllocatingId(null);
      }
    });

  const closeWaiver = () => {
    setWaiving(null);
    setReason('');
  };

  const confirmWaiver = () =>
    once('waiver', async () => {
      if (!waiving) return;
      const text = waiverReason(reason);
      if (text === null) return showToast(T.waiverShort, 'warning');
      setSavingWaiver(true);
      try {
        const allocations = app.upToDateLists(['paymentAllocations'] as const)?.paymentAllocations ?? (await appStorage.getAll('paymentAllocations'));
        if (allocatedToObligation(waiving.id, allocations) > 0) return showToast(T.waiverAllocated, 'error');
        await app.updateEntity(
          'financialObligations',
          waiving.id,
          { status: 'cancelled', notes: notesAfterWaiver(waiving.notes, text) },
          waiverAudit(waiving.description, text),
        );
        showToast(T.waiverSaved, 'success');
        closeWaiver();
      } catch (error) {
        showToast(formatErrorMessage(error, T.waiverFailed), 'error');
      } finally {
        setSavingWaiver(false);
      }
    });

  // ------------------------------------------------------------- billing

  const generate = () =>
    once('generate', async () => {
      setGenerating(true);
      try {
        // A renewal or a run a moment ago must be seen, or a period would be billed twice:
        // the lists in memory serve only while they hold all that storage holds, else they are read afresh.
        const held = app.upToDateLists(BILLING_LISTS);
        const [customerServices, serviceDefinitions, financialObligations, serviceCycles, currentCurrencies] = held
          ? [held.customerServices, held.serviceDefinitions, held.financialObligations, held.serviceCycles, held.currencies]
          : await Promise.all([
              appStorage.getAll('customerServices'),
              appStorage.getAll('serviceDefinitions'),
              appStorage.getAll('financialObligations'),
              appStorage.getAll('serviceCycles'),
              appStorage.getAll('currencies'),
            ]);
        const { invoices, skippedUnreadable, skippedNoRate } = generatePeriodicInvoices(
          { customerServices, serviceDefinitions, financialObligations, serviceCycles, currencies: currentCurrencies },
          1,
        );
        if (skippedUnreadable > 0) showToast(skippedText(skippedUnreadable), 'warning');
        if (skippedNoRate > 0) showToast(skippedNoRateText(skippedNoRate), 'warning');
        if (invoices.length === 0) return showToast(T.nothingToGenerate, 'info');
        await app.applyChanges(
          invoices.map((invoice) => ({
            kind: 'create' as const,
            collection: 'financialObligations' as const,
            record: { ...invoice },
            notes: T.generateAudit + invoice.description,
          })),
        );
        showToast(generatedText(invoices.length), 'success');
      } catch (error) {
        showToast(formatErrorMessage(error, T.generateFailed), 'error');
      } finally {
        setGenerating(false);
      }
    });

  // ---------------------------------------------------------------- view

  const activeCurrencies = currencies.filter((c) => c.active);
  const listRows: Record<FinanceList, readonly { currencyCode: string }[]> = {
    receivables: financialObligations,
    cash_in: paymentsReceived,
    payables: companyPayables,
    cash_out: paymentsMade,
  };
  const shown = pageOf(inCurrency(listRows[list], filter), page, FINANCE_PAGE_SIZE);
  // Of the page's rows, those down to the window's bottom are mounted; scrolling mounts the rest.
  const inView = useRowsInView(shown.rows.length, { lineHeight: FINANCE_ROW_HEIGHT }, `${list}|${filter}|${shown.page}`);
  const rest = { height: inView.restHeight, listRef: inView.listRef };
  const mounted: readonly { currencyCode: string }[] = shown.rows.slice(0, inView.count);
  return (
    <section className="mx-auto max-w-7xl space-y-5" data-testid="finance-page" dir="rtl">
      <PageHeading title={T.heading} subtitle={T.subheading} help={<HelpButton page="06.html" sectionLabel={T.pageLabel} />}>
        <select
          aria-label="العملة"
          data-testid="currency-filter"
          className={`${INPUT_SIZED} font-bold`}
          value={filter}
          onChange={(e) => {
            setFilter(e.target.value);
            setPage(1);
          }}
        >
          <option value={ALL_CURRENCIES}>{T.allCurrencies}</option>
          {activeCurrencies.map((c) => (
            <option key={c.code} value={c.code}>
              {`${c.nameArabic} (${c.code})`}
            </option>
          ))}
        </select>
        {list === 'receivables' && (
          <button type="button" data-testid="generate-invoices" disabled={generating} onClick={() => void generate()} className={BUTTON_PRIMARY}>
            <RefreshCw className={`h-4 w-4 ${generating ? 'animate-spin' : ''}`} aria-hidden />
            {T.generate}
          </button>
        )}
        {list === 'payables' && (
          <button type="button" data-testid="new-payable" onClick={() => setFormOpen(true)} className={BUTTON_DARK}>
            <Plus className="h-4 w-4" aria-hidden />
            {T.newPayable}
          </button>
        )}
      </PageHeading>

      <TabBar
        tabs={LIST_BUTTONS}
        selected={list}
        onSelect={(id) => {
          setList(id);
          setPage(1);
        }}
        testId={(id) => `list-${id}`}
      >
        {allocatingId && <Loader2 className="h-5 w-5 animate-spin self-center text-slate-400" aria-hidden />}
      </TabBar>

      {list === 'receivables' && (
        <ReceivablesList
          rows={mounted as readonly FinancialObligation[]}
          rest={rest}
          customers={customers}
          currencies={currencies}
          allocations={paymentAllocations}
          busyId={allocatingId}
          onAllocate={(ob) => void allocate(ob)}
          onWaive={(ob) => {
            setReason('');
            setWaiving(ob);
          }}
        />
      )}
      {list === 'cash_in' && (
        <CashInList rows={mounted as readonly PaymentReceived[]} rest={rest} customers={customers} currencies={currencies} allocations={paymentAllocations} />
      )}
      {list === 'payables' && (
        <PayablesList rows={mounted as readonly CompanyPayable[]} rest={rest} currencies={currencies} paymentsMade={paymentsMade} onPay={openPayment} onDelete={askDelete} />
      )}
      {list === 'cash_out' && <CashOutList rows={mounted as readonly PaymentMade[]} rest={rest} currencies={currencies} payables={companyPayables} />}
      <ListFooter window={shown} noun="حركة" onPage={setPage} testId="finance-footer" />

      {formOpen && (
        <PayableForm
          texts={form}
          currencies={currencies}
          saving={savingPayable}
          onChange={setForm}
          onCancel={() => setFormOpen(false)}
          onSave={() => void savePayable()}
        />
      )}
      {paying && (
        <PayPayableDialog
          payable={paying}
          texts={payment}
          currencies={currencies}
          saving={savingPayment}
          onChange={setPayment}
          onCancel={() => setPaying(null)}
          onConfirm={() => void confirmPayment()}
        />
      )}
      {waiving && (
        <WaiverDialog
          obligation={waiving}
          customerName={customerName(waiving.customerId)}
          remaining={money(obligationRemaining(waiving, paymentAllocations), waiving.currencyCode, waiving.exchangeRate)}
          reason={reason}
          saving={savingWaiver}
          onReason={setReason}
          onBack={closeWaiver}
          onConfirm={() => void confirmWaiver()}
        />
      )}
      {deletingPayable && (
        <DeletePayableDialog
          payable={deletingPayable}
          amount={money(deletingPayable.amountMinor, deletingPayable.currencyCode, deletingPayable.exchangeRate)}
          deleting={deleting}
          onCancel={() => setDeletingPayable(null)}
          onConfirm={() => void confirmDelete()}
        />
      )}
    </section>
  );
}
