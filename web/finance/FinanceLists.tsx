// The four lists of the finance page. They only show rows and hand presses
// back to the page; every figure comes from the finance rules.
import { Scale, ShieldOff, Trash2, Wallet } from 'lucide-react';
import type { ReactNode } from 'react';
import { FLAT_SHADOW, STACKED_TABLE, STACKED_TABLE_BOX, STACK_WIDE, STACK_WHOLE, stackedLabels } from '../kit';
import { formatAmountInSyp } from '../data/rules/conversion';
import { formatDate } from '../data/rules/dates';
import type {
  CompanyPayable,
  Currency,
  Customer,
  FinancialObligation,
  PaymentAllocation,
  PaymentMade,
  PaymentReceived,
} from '../data/types';
import { indexBy } from '../data/rules/indexes';
import { obligationStanding, payableLeft, payablePaid, paymentUnallocated } from './financeRules';
import {
  T,
  cashInMethodLabel,
  cashOutMethodLabel,
  obligationChip,
  payableCategoryLabel,
  payableStatusLabel,
} from './financeTexts';

const TH = 'px-3 py-3 text-right align-bottom text-xs font-bold text-slate-500';
const TD = 'px-3 py-3 align-top text-sm text-slate-700';
const MONEY = `${TD} whitespace-nowrap font-semibold tabular-nums`;

/** The rows of a page not mounted yet: the height kept for them under the table, and where the rows are. */
export interface RowsRest {
  height: number;
  listRef: (element: HTMLElement | null) => void;
}

function Table({ testId, headings, empty, children, count, rest }: { testId: string; headings: string[]; empty: string; count: number; rest?: RowsRest; children: ReactNode }) {
  return (
    // In a narrow page each row becomes a card of labelled cells, so no column is pushed out of reach.
    <div ref={rest?.listRef} className={`${STACKED_TABLE_BOX} overflow-x-auto rounded-2xl border border-slate-200 bg-white ${FLAT_SHADOW}`} data-testid={testId}>
      <table className={`${STACKED_TABLE} w-full min-w-[860px] border-collapse`} style={stackedLabels(headings)}>
        <thead className="bg-slate-50">
          <tr>
            {headings.map((heading) => (
              <th key={heading} className={TH}>
                {heading}
              </th>
            ))}
          </tr>
        </thead>
        <tbody className="divide-y divide-slate-100">
          {count === 0 ? (
            <tr>
              <td colSpan={headings.length} className="px-3 py-10 text-center text-sm text-slate-500" data-testid="finance-empty">
                {empty}
              </td>
            </tr>
          ) : (
            children
          )}
        </tbody>
      </table>
      {rest && rest.height > 0 && <div aria-hidden style={{ height: rest.height }} />}
    </div>
  );
}

/** The SYP figure, and under it the amount in its own currency when there is one. */
function Money({ text }: { text: string }) {
  const cut = text.indexOf(' (');
  if (cut < 0) return <>{text}</>;
  return (
    <>
      <div>{text.slice(0, cut)}</div>
      <div className="text-xs font-normal text-slate-500">{text.slice(cut + 1)}</div>
    </>
  );
}

function nameOf(customers: readonly Customer[], id: string): string {
  return indexBy(customers, 'id').get(id)?.name ?? T.missing;
}

const CHIP_LOOK: Record<string, string> = {
  paid: 'bg-emerald-100 text-emerald-800',
  partially_paid: 'bg-amber-100 text-amber-800',
  cancelled: 'bg-slate-200 text-slate-500 line-through',
};

export interface ReceivablesListProps {
  rows: readonly FinancialObligation[];
  customers: readonly Customer[];
  currencies: readonly Currency[];
  allocations: readonly PaymentAllocation[];
  busyId: string | null;
  rest?: RowsRest;
  onAllocate: (obligation: FinancialObligation) => void;
  onWaive: (obligation: FinancialObligation) => void;
}

export function ReceivablesList({ rows, customers, currencies, allocations, busyId, rest, onAllocate, onWaive }: ReceivablesListProps) {
  const headings = ['العميل المستفيد', 'الوصف المالي', 'قيمة الاستحقاق', 'المسدد لغاية الآن', 'الرصيد المتبقي المستحق', 'تاريخ الاستحقاق', 'حالة الفاتورة', 'أفعال تصفية'];
  return (
    <Table testId="receivables-list" headings={headings} empty={T.emptyReceivables} count={rows.length} rest={rest}>
      {rows.map((ob) => {
        const { paid, owed, waived } = obligationStanding(ob, allocations);
        const money = (minor: number) => formatAmountInSyp(minor, ob.currencyCode, currencies, ob.exchangeRate);
        const open = owed > 0;
        return (
          <tr key={ob.id} data-testid="receivable-row" data-id={ob.id}>
            <td className={`${TD} min-w-[120px] font-bold text-slate-800`}>{nameOf(customers, ob.customerId)}</td>
            <td className={`${TD} ${STACK_WIDE} min-w-[200px]`}>
              <div>{ob.description}</div>
              <div className="mt-1 text-xs text-slate-400">
                {T.reference}
                <span dir="ltr" className="inline-block break-all font-mono">
                  {ob.id}
                </span>
              </div>
            </td>
            <td className={MONEY}><Money text={money(ob.amountMinor)} /></td>
            <td className={`${MONEY} text-emerald-700`} data-testid="paid">
              <Money text={money(paid)} />
            </td>
            <td className={`${MONEY} ${waived ? 'text-slate-500' : 'text-rose-700'}`} data-testid="remaining">
              <Money text={money(owed)} />
              {waived && <div className="text-xs font-normal">{T.waivedOwesNothing}</div>}
            </td>
            <td className={`${TD} whitespace-nowrap`}>{formatDate(ob.dueDate)}</td>
            <td className={TD}>
              <span className={`inline-block whitespace-nowrap rounded-full px-2 py-1 text-xs font-bold ${CHIP_LOOK[String(ob.status)] ?? 'bg-rose-100 text-rose-800'}`} data-testid="chip">
                {obligationChip(ob.status)}
              </span>
            </td>
            <td className={`${TD} ${STACK_WHOLE}`}>
              {open && (
                <div className="flex flex-col gap-1">
                  <button
                    type="button"
                    title={T.manualAllocateTip}
                    disabled={busyId !== null}
                    onClick={() => onAllocate(ob)}
                    className="inline-flex items-center gap-1 whitespace-nowrap rounded-lg bg-emerald-600 px-2 py-1 text-xs font-bold text-white hover:bg-emerald-700 disabled:opacity-50"
                  >
                    <Scale className="h-3.5 w-3.5" aria-hidden />
                    {T.manualAllocate}
                  </button>
                  <button
                    type="button"
                    title={T.waiveTip}
                    disabled={busyId !== null}
                    onClick={() => onWaive(ob)}
                    className="inline-flex items-center gap-1 whitespace-nowrap rounded-lg border border-rose-300 px-2 py-1 text-xs font-bold text-rose-700 hover:bg-rose-50 disabled:opacity-50"
                  >
                    <ShieldOff className="h-3.5 w-3.5" aria-hidden />
                    {T.waive}
                  </button>
                </div>
              )}
            </td>
          </tr>
        );
      })}
    </Table>
  );
}

export function CashInList({
  rows,
  customers,
  currencies,
  allocations,
  rest,
}: {
  rows: readonly PaymentReceived[];
  customers: readonly Customer[];
  currencies: readonly Currency[];
  allocations: readonly PaymentAllocation[];
  rest?: RowsRest;
}) {
  const headings = ['العميل الراسل', 'المبلغ المستلم', 'رصيد متبقي غير موزع', 'طريقة الاستلام', 'رقم المرجع (الحوالة)', 'تاريخ القبض', 'ملاحظات داخلية'];
  return (
    <Table testId="cash-in-list" headings={headings} empty={T.emptyCashIn} count={rows.length} rest={rest}>
      {rows.map((p) => {
        const free = paymentUnallocated(p, allocations);
        const money = (minor: number) => formatAmountInSyp(minor, p.currencyCode, currencies, p.exchangeRate);
        return (
          <tr key={p.id} data-testid="cash-in-row" data-id={p.id}>
            <td className={`${TD} font-bold text-slate-800`}>{nameOf(customers, p.customerId)}</td>
            <td className={MONEY}><Money text={money(p.amountMinor)} /></td>
            <td className={`${MONEY} ${free > 0 ? 'text-amber-700' : 'text-emerald-700'}`} data-testid="unallocated">
              {free > 0 ? <Money text={money(free)} /> : T.fullyAllocated}
            </td>
            <td className={TD}>{cashInMethodLabel(String(p.paymentMethod))}</td>
            <td className={TD}>{p.referenceNumber || T.missing}</td>
            <td className={`${TD} whitespace-nowrap`}>{formatDate(p.paymentDate)}</td>
            <td className={`${TD} min-w-[160px]`}>{p.notes || T.missing}</td>
          </tr>
        );
      })}
    </Table>
  );
}

export interface PayablesListProps {
  rows: readonly CompanyPayable[];
  currencies: readonly Currency[];
  paymentsMade: readonly PaymentMade[];
  rest?: RowsRest;
  onPay: (payable: CompanyPayable) => void;
  onDelete: (payable: CompanyPayable) => void;
}

export function PayablesList({ rows, currencies, paymentsMade, rest, onPay, onDelete }: PayablesListProps) {
  const headings = ['نوع المصروف علينا', 'الشرح والتفصيل', 'قيمة الفاتورة علينا', 'المسدد للآن', 'تاريخ الاستحقاق', 'الحالة للالتزام', 'إجراء دفع / تسديد'];
  return (
    <Table testId="payables-list" headings={headings} empty={T.emptyPayables} count={rows.length} rest={rest}>
      {rows.map((p) => {
        const money = (minor: number) => formatAmountInSyp(minor, p.currencyCode, currencies, p.exchangeRate);
        const left = payableLeft(p, paymentsMade);
        return (
          <tr key={p.id} data-testid="payable-row" data-id={p.id}>
            <td className={`${TD} whitespace-nowrap font-bold text-slate-800`}>{payableCategoryLabel(p.category)}</td>
            <td className={`${TD} ${STACK_WIDE} min-w-[200px]`}>{p.description}</td>
            <td className={MONEY}><Money text={money(p.amountMinor)} /></td>
            <td className={`${MONEY} text-emerald-700`} data-testid="paid">
              <Money text={money(payablePaid(p.id, paymentsMade))} />
            </td>
            <td className={`${TD} whitespace-nowrap`}>{formatDate(p.dueDate)}</td>
            <td className={TD}>
              <span
                data-testid="payable-status"
                className={`inline-block whitespace-nowrap rounded-full px-2 py-1 text-xs font-bold ${p.status === 'paid' ? 'bg-emerald-100 text-emerald-800' : 'bg-amber-100 text-amber-800'}`}
              >
                {payableStatusLabel(p.status)}
              </span>
            </td>
            <td className={TD}>
              <div className="flex items-center gap-2">
                {left > 0 ? (
                  <button
                    type="button"
                    onClick={() => onPay(p)}
                    className="inline-flex items-center gap-1 whitespace-nowrap rounded-lg bg-slate-900 px-2 py-1 text-xs font-bold text-white hover:bg-slate-700"
                  >
                    <Wallet className="h-3.5 w-3.5" aria-hidden />
                    {T.pay}
                  </button>
                ) : (
                  <span className="text-xs font-bold text-slate-400" data-testid="payable-closed">
                    {T.closed}
                  </span>
                )}
                <button
                  type="button"
                  title={T.deletePayable}
                  aria-label={T.deletePayable}
                  onClick={() => onDelete(p)}
                  className="rounded-lg p-1 text-slate-400 hover:bg-rose-50 hover:text-rose-600"
                >
                  <Trash2 className="h-4 w-4" aria-hidden />
                </button>
              </div>
            </td>
          </tr>
        );
      })}
    </Table>
  );
}

export function CashOutList({
  rows,
  currencies,
  payables,
  rest,
}: {
  rows: readonly PaymentMade[];
  currencies: readonly Currency[];
  payables: readonly CompanyPayable[];
  rest?: RowsRest;
}) {
  const headings = ['رقم الحركة', 'البند المالي المسحوب عليه', 'قيمة الخصم المصروف الفعلي', 'طريقة التحويل الخارجي', 'المرجع / الحساب الوجهة', 'تاريخ الخصم والتوريد', 'ملاحظات الصرف'];
  return (
    <Table testId="cash-out-list" headings={headings} empty={T.emptyCashOut} count={rows.length} rest={rest}>
      {rows.map((m) => (
        <tr key={m.id} data-testid="cash-out-row" data-id={m.id}>
          <td className={`${TD} text-xs text-slate-500`} dir="ltr">
            {m.id}
          </td>
          <td className={TD}>{indexBy(payables, 'id').get(m.payableId)?.description ?? T.missing}</td>
          <td className={MONEY}>
            <Money text={formatAmountInSyp(m.amountMinor, m.currencyCode, currencies, m.exchangeRate)} />
          </td>
          <td className={TD}>{cashOutMethodLabel(String(m.paymentMethod))}</td>
          <td className={TD}>{m.referenceNumber || T.missing}</td>
          <td className={`${TD} whitespace-nowrap`}>{formatDate(m.paymentDate)}</td>
          <td className={`${TD} min-w-[160px]`}>{m.notes || T.missing}</td>
        </tr>
      ))}
    </Table>
  );
}
