// What each report shows; the figures come from reportFigures.ts.
import { useMemo, useState, type ReactNode } from 'react';
import { indexBy } from '../data/rules/indexes';
import { ListFooter, pageOf, useRowsInView } from '../kit';
import { formatDate, formatMoney, formatToday } from '../data/rules';
import { useApp } from '../data/store/useApp';
import type { AgingBucket } from '../data/types';
import { agingReportOf, customerStatement, forecastMonthLabel, forecastOf, profitAndLossOf } from './reportFigures';

export interface ReportCurrency {
  code: string;
  nameArabic: string;
}

function useMoney(code: string) {
  const { currencies } = useApp();
  return (amount: number, inCode: string = code) => formatMoney(amount, inCode, currencies);
}

function Title({ children, line }: { children: ReactNode; line?: string }) {
  return (
    <div className="mb-5 border-b border-slate-200 pb-3">
      <h2 className="text-xl font-black text-slate-900">{children}</h2>
      {line && <p className="mt-1 text-sm text-slate-600">{line}</p>}
    </div>
  );
}

function Amount({ children, strong = false }: { children: ReactNode; strong?: boolean }) {
  return (
    <span dir="ltr" className={`whitespace-nowrap ${strong ? 'font-black' : 'font-bold'}`}>
      {children}
    </span>
  );
}

export function ProfitAndLossView({ currency }: { currency: ReportCurrency }) {
  const app = useApp();
  const money = useMoney(currency.code);
  const { paymentsReceived, paymentsMade, financialObligations, paymentAllocations, currencies } = app;
  // Computed again only when a list it reads or the currency changes, not on every redraw.
  const report = useMemo(
    () => profitAndLossOf({ paymentsReceived, paymentsMade, financialObligations, paymentAllocations }, currency.code, currencies),
    [paymentsReceived, paymentsMade, financialObligations, paymentAllocations, currencies, currency.code],
  );
  const row = (label: string, value: number, testId: string) => (
    <div className="flex items-center justify-between gap-4 border-b border-slate-100 py-2">
      <span className="text-slate-700">{label}</span>
      <span data-testid={testId}>
        <Amount>{money(value)}</Amount>
      </span>
    </div>
  );
  return (
    <div data-testid="report-p_l-view">
      <Title line={`تاريخ الاستخراج: ${formatToday()} | العملة المعتمدة: ${currency.nameArabic} (${currency.code})`}>
        البيان المالي الموحد للشركة (بيان الأرباح والخسائر)
      </Title>
      <div className="rounded-xl border border-slate-200 p-4">
        <h3 className="mb-2 font-black text-slate-900">
          البيان الموحد بعملة {currency.nameArabic} ({currency.code})
        </h3>
        {row('إجمالي المقبوضات الفعلية (Revenues):', report.revenues, 'pl-revenues')}
        {row('إجمالي المدفوعات والمصاريف (Expenses):', report.expenses, 'pl-expenses')}
        {row('صافي الأرباح الصندوقية:', report.net, 'pl-net')}
        <div className="mt-3 rounded-lg bg-amber-50 px-3">{row('إجمالي ديون العملاء غير المحصلة:', report.uncollected, 'pl-uncollected')}</div>
      </div>
      <div className="mt-4 grid gap-3 sm:grid-cols-2">
        {report.perCurrency.map((entry) => (
          <div key={entry.currencyCode} className="rounded-xl border border-slate-200 p-4" data-testid="pl-currency-card">
            <h3 className="mb-2 font-bold text-slate-900">تفصيل {entry.currencyCode} (قبل التحويل):</h3>
            <p className="flex justify-between gap-2 text-sm">
              <span>مقبوضات:</span>
              <Amount>{money(entry.receivedMinor, entry.currencyCode)}</Amount>
            </p>
            <p className="flex justify-between gap-2 text-sm">
              <span>مصاريف:</span>
              <Amount>{money(entry.paidMinor, entry.currencyCode)}</Amount>
            </p>
          </div>
        ))}
      </div>
    </div>
  );
}

export function StatementView({ currency, customerId, companyName }: { currency: ReportCurrency; customerId: string; companyName: string }) {
  const app = useApp();
  const money = useMoney(currency.code);
  const { financialObligations, paymentsReceived, paymentAllocations, currencies } = app;
  const customer = indexBy(app.customers, 'id').get(customerId) ?? app.customers[0];
  const shownId = customer?.id;
  const statement = useMemo(
    () =>
      shownId === undefined
        ? undefined
        : customerStatement(shownId, { financialObligations, paymentsReceived, paymentAllocations }, currency.code, currencies),
    [shownId, financialObligations, paymentsReceived, paymentAllocations, currencies, currency.code],
  );
  if (!customer || !statement) {
    return <p className="p-6 text-center text-slate-600">يرجى تسجيل عملاء بالشركة أولاً لعرض التقرير.</p>;
  }
  return (
    <div data-testid="report-ledger-view">
      <div className="mb-5 flex flex-wrap items-start justify-between gap-3 border-b-2 border-slate-800 pb-3">
        <div>
          <h2 className="text-xl font-black text-slate-900">{companyName}</h2>
          <p className="text-sm text-slate-600">كشف حركة حساب مالي مفصل وموثق رسمياً | العملة: {currency.nameArabic}</p>
        </div>
        <div className="text-left">
          <span className="rounded-full bg-slate-900 px-3 py-0.5 text-xs font-bold text-white">رسمي</span>
          <p className="mt-1 text-sm text-slate-700">كود الحساب: {customer.customerCode ?? ''}</p>
        </div>
      </div>
      <div className="mb-4 grid gap-3 sm:grid-cols-2">
        <div className="rounded-xl border border-slate-200 p-4">
          <p className="text-xs font-bold text-slate-600">الزبون المستهدف:</p>
          <p className="text-lg font-black text-slate-900">{customer.name ?? ''}</p>
          {customer.companyName && <p className="text-sm text-slate-700">{customer.companyName}</p>}
          <p className="text-sm text-slate-700">
            رقم الهاتف: <span dir="ltr">{customer.mobile ?? ''}</span>
          </p>
        </div>
        {statement.balance < 0 ? (
          <div className="rounded-xl border border-emerald-300 bg-emerald-50 p-4" data-testid="statement-credit">
            <p className="text-xs font-bold text-slate-600">رصيد دائن لصالح العميل (بعملة {currency.code}):</p>
            <p className="text-sm text-slate-700">ما دفعه العميل زيادة على ما فُوتر له:</p>
            <p className="text-xl" data-testid="statement-balance">
              <Amount strong>{money(-statement.balance)}</Amount>
            </p>
          </div>
        ) : (
          <div className={`rounded-xl border p-4 ${statement.balance > 0 ? 'border-rose-300 bg-rose-50' : 'border-slate-200'}`}>
            <p className="text-xs font-bold text-slate-600">الرصيد المتبقي (بعملة {currency.code}):</p>
            <p className="text-sm text-slate-700">إجمالي الذمة المالية:</p>
            <p className="text-xl" data-testid="statement-balance">
              <Amount strong>{money(statement.balance)}</Amount>
            </p>
          </div>
        )}
      </div>
      <h3 className="font-black text-slate-900">سجل الحركات المالية المفصلة زمنياً (بعملة {currency.code})</h3>
      <table className="mt-2 w-full border-collapse text-sm" data-testid="statement-table">
        <thead>
          <tr className="bg-slate-100 text-right">
            <th className="p-2">التاريخ</th>
            <th className="p-2 whitespace-nowrap">نوع العملية</th>
            <th className="p-2">الشرح والتفصيل</th>
            <th className="p-2">القيمة المحوّلة ({currency.code})</th>
          </tr>
        </thead>
        <tbody>
          {statement.entries.length === 0 && (
            <tr>
              <td colSpan={4} className="p-4 text-center text-slate-600">
                لا توجد حركات مسجلة على حساب العميل.
              </td>
            </tr>
          )}
          {statement.entries.map((entry, index) => (
            <tr key={index} className="border-b border-slate-200">
              <td className="p-2 whitespace-nowrap">{formatDate(entry.date)}</td>
              <td className="p-2 whitespace-nowrap">{entry.kind === 'obligation' ? 'إنشاء مستحق/فاتورة' : 'استلام دفعة مقبوضة'}</td>
              <td className="p-2">{entry.text}</td>
              <td className="p-2">
                <Amount>{`${entry.kind === 'obligation' ? '+ ' : '- '}${money(entry.amount)}`}</Amount>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <div className="mt-12 grid grid-cols-2 gap-10">
        {['توقيع وختم محاسب العمليات', 'مراجعة الإدارة المالية الموحدة'].map((label) => (
          <div key={label} className="text-center text-sm font-bold text-slate-800">
            <p>{label}</p>
            <div className="mx-auto mt-12 w-4/5 border-b border-slate-700" />
          </div>
        ))}
      </div>
    </div>
  );
}

export function ForecastView({ currency }: { currency: ReportCurrency }) {
  const app = useApp();
  const money = useMoney(currency.code);
  const { customerServices, financialObligations, serviceDefinitions, serviceCycles, currencies } = app;
  const months = useMemo(
    () => forecastOf({ customerServices, financialObligations, serviceDefinitions, serviceCycles }, currency.code, currencies),
    [customerServices, financialObligations, serviceDefinitions, serviceCycles, currencies, currency.code],
  );
  return (
    <div data-testid="report-forecast-view">
      <Title line="تحليل الاشتراكات المنتهية خلال 6 أشهر القادمة لتقدير قيم التجديد.">توقعات الإيرادات الدورية (بعملة {currency.nameArabic})</Title>
      <ul className="flex flex-col gap-2">
        {months.map((m) => (
          <li key={`${m.year}-${m.month}`} className="flex flex-wrap items-center justify-between gap-3 rounded-xl border border-slate-200 p-4" data-testid="forecast-month">
            <span className="font-black text-slate-900">{forecastMonthLabel(m.year, m.month)}</span>
            <span className="text-sm text-slate-700">عقود منتهية مستوجب تجديدها: {m.contracts} عقد</span>
            <span className="text-sm text-slate-700">
              المتوقع بـ {currency.code}: <Amount>{money(m.estimate)}</Amount>
            </span>
          </li>
        ))}
      </ul>
    </div>
  );
}

const BUCKETS: Record<AgingBucket, [string, string]> = {
  current: ['لم تستحق بعد', 'border-slate-300 bg-slate-50 text-slate-800'],
  '1_30': ['متأخرة 1-30 يوم', 'border-yellow-300 bg-yellow-50 text-yellow-900'],
  '31_60': ['متأخرة 31-60 يوم', 'border-orange-300 bg-orange-50 text-orange-900'],
  '61_90': ['متأخرة 61-90 يوم', 'border-red-300 bg-red-50 text-red-900'],
  '90_plus': ['متأخرة أكثر من 90 يوم', 'border-red-800 bg-red-900 text-white'],
};

/** Customers drawn at once in the aging list; printing draws them all. */
export const AGING_GROUPS_PAGE_SIZE = 40;
/** About how high a customer's box in the aging list stands (its heading, a table of a few rows and the gap above it), px. */
const AGING_GROUP_HEIGHT = 220;

export function AgingView({ currency, all = false }: { currency: ReportCurrency; all?: boolean }) {
  const app = useApp();
  const money = useMoney(currency.code);
  const { financialObligations, paymentAllocations, customers, currencies } = app;
  const report = useMemo(
    () => agingReportOf({ financialObligations, paymentAllocations, customers }, currency.code, currencies),
    [financialObligations, paymentAllocations, customers, currencies, currency.code],
  );
  const [page, setPage] = useState(1);
  const shown = pageOf(report.groups, all ? 1 : page, all ? Math.max(1, report.groups.length) : AGING_GROUPS_PAGE_SIZE);
  const inView = useRowsInView(shown.rows.length, { lineHeight: AGING_GROUP_HEIGHT }, `${currency.code}|${shown.page}`);
  const groups = all ? shown.rows : shown.rows.slice(0, inView.count);
  return (
    <div data-testid="report-aging-view">
      <Title line={`تصنيف المستحقات غير المحصلة حسب مدة التأخر | العملة: ${currency.nameArabic} | تاريخ الاستخراج: ${formatToday()}`}>
        تقرير أعمار الديون المستحقة (Aging Report)
      </Title>
      <div className="grid grid-cols-2 gap-2 md:grid-cols-5">
        {report.buckets.map((b) => (
          <div key={b.bucket} className={`rounded-xl border p-3 ${BUCKETS[b.bucket][1]}`} data-testid="aging-bucket">
            <p className="text-xs font-bold">{BUCKETS[b.bucket][0]}</p>
            <p className="mt-1 text-lg">
              <Amount strong>{money(b.total)}</Amount>
            </p>
            <p className="text-xs">{b.count} مستحق</p>
          </div>
        ))}
      </div>
      <h3 className="mt-6 font-black text-slate-900">القائمة التفصيلية للمستحقات على العملاء (مرتبة من الأسوأ تأخراً)</h3>
      {report.rowCount === 0 && <p className="mt-3 rounded-xl bg-emerald-50 p-4 text-emerald-900">ممتاز! لا توجد ديون مستحقة غير محصلة.</p>}
      <div ref={all ? undefined : inView.listRef}>
        {groups.map((group) => (
          <div key={group.customerId} className="mt-4 break-inside-avoid rounded-xl border border-slate-200 p-4" data-testid="aging-group">
            <div className="flex flex-wrap items-center justify-between gap-2">
              <div className="flex flex-wrap items-center gap-3">
                <span className="font-black text-slate-900">{group.customerName}</span>
                {group.phone && (
                  <span dir="ltr" className="text-sm text-slate-600">
                    {group.phone}
                  </span>
                )}
                <span className="text-sm text-slate-600">{group.rows.length} مستحق</span>
              </div>
              <span className="text-sm font-bold text-slate-800">
                الإجمالي: <Amount>{money(group.total)}</Amount>
              </span>
            </div>
            <table className="mt-2 w-full border-collapse text-sm">
              <thead>
                <tr className="bg-slate-100 text-right">
                  <th className="p-2">الوصف</th>
                  <th className="p-2">تاريخ الاستحقاق</th>
                  <th className="p-2">أيام التأخر</th>
                  <th className="p-2">القيمة ({currency.code})</th>
                  <th className="p-2">التصنيف</th>
                </tr>
              </thead>
              <tbody>
                {group.rows.map((row) => (
                  <tr key={row.obligationId} className="border-b border-slate-200">
                    <td className="p-2">{row.description}</td>
                    <td className="p-2 whitespace-nowrap">{formatDate(row.dueDate)}</td>
                    <td className="p-2 whitespace-nowrap">{row.daysOverdue > 0 ? `${row.daysOverdue} يوم` : 'لم تستحق'}</td>
                    <td className="p-2">
                      <Amount>{money(row.converted)}</Amount>
                    </td>
                    <td className="p-2">
                      <span className={`inline-block whitespace-nowrap rounded-full border px-2 py-0.5 text-xs font-bold ${BUCKETS[row.bucket][1]}`}>
                        {BUCKETS[row.bucket][0]}
                      </span>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        ))}
        {!all && inView.restHeight > 0 && <div aria-hidden style={{ height: inView.restHeight }} />}
      </div>
      {!all && (
        <div className="mt-4 print:hidden">
          <ListFooter window={shown} noun="عميل" onPage={setPage} testId="aging-footer" />
        </div>
      )}
      {report.rowCount > 0 && (
        <p className="mt-4 flex flex-wrap justify-between gap-2 rounded-xl bg-slate-900 p-4 font-bold text-white" data-testid="aging-total">
          <span>
            إجمالي الديون غير المحصلة ({report.groups.length} عميل / {report.rowCount} مستحق):
          </span>
          <Amount strong>{money(report.total)}</Amount>
        </p>
      )}
    </div>
  );
}
