// One customer: the card, money per currency, subscriptions and tasks, and the
// payment and obligation dialogs. Money and lists follow every store reload.
import { ArrowRight, Archive, ArchiveRestore, Pencil, Trash2, Wallet, FilePlus2 } from 'lucide-react';
import { useState } from 'react';
import { computeCustomerBalances, formatAmountInSyp, formatDate } from '../data/rules';
import { itemsWith } from '../data/rules/indexes';
import { useApp } from '../data/store/useApp';
import type { Customer } from '../data/types';
import { useToast } from '../data/toast';
import { createObligation, receivePayment, type Outcome } from './moneyActions';
import { EMPTY_OBLIGATION, EMPTY_PAYMENT, ObligationDialog, PaymentDialog, type ObligationFields, type PaymentFields } from './MoneyDialogs';
import { BUTTON_DANGER, BUTTON_PLAIN, BUTTON_PRIMARY } from '../kit';

export interface CustomerProfileProps {
  customer: Customer;
  canDelete: boolean;
  checking: boolean;
  /** An archive or restore of this customer is running. */
  busy: boolean;
  onBack: () => void;
  onEdit: () => void;
  onArchive: () => void;
  onRestore: () => void;
  onDelete: () => void;
}

const CHANNEL_LABELS: Record<string, string> = { whatsapp: 'واتساب', email: 'بريد إلكتروني', phone: 'هاتف مباشر' };
const CURRENCY_NAMES: Record<string, string> = { USD: 'الدولار الأمريكي', SYP: 'الليرة السورية' };

function Row({ label, value, ltr = false }: { label: string; value: string; ltr?: boolean }) {
  return (
    <div className="flex flex-wrap gap-x-2 text-sm">
      <span className="whitespace-nowrap font-bold text-slate-500">{label}</span>
      <span className="break-words text-slate-800" dir={ltr ? 'ltr' : undefined}>
        {value}
      </span>
    </div>
  );
}

export function CustomerProfile(props: CustomerProfileProps) {
  const { customer } = props;
  const store = useApp();
  const { showToast } = useToast();
  const [payment, setPayment] = useState<PaymentFields>(EMPTY_PAYMENT);
  const [obligation, setObligation] = useState<ObligationFields>(EMPTY_OBLIGATION);
  const [open, setOpen] = useState<'payment' | 'obligation' | null>(null);

  const balances = computeCustomerBalances(customer.id, store.financialObligations, store.paymentsReceived, store.paymentAllocations);
  const services = itemsWith(store.customerServices, 'customerId', customer.id);
  const tasks = itemsWith(store.tasks, 'customerId', customer.id);
  const money = (amount: number, code: string) => formatAmountInSyp(amount, code, store.currencies);
  const archived = customer.status === 'archived';

  const finish = (outcome: Outcome, clear: () => void) => {
    showToast(outcome.message, outcome.type);
    if (outcome.written) {
      clear();
      setOpen(null);
    }
  };
  const submitPayment = async () =>
    finish(await receivePayment(store, store, customer.id, payment), () => setPayment((old) => ({ ...EMPTY_PAYMENT, currencyCode: old.currencyCode, method: old.method })));
  const submitObligation = async () =>
    finish(await createObligation(store, store.currencies, customer.id, obligation), () =>
      setObligation((old) => ({ ...EMPTY_OBLIGATION, type: old.type, currencyCode: old.currencyCode })),
    );

  return (
    <section data-testid="customer-profile" className="flex flex-col gap-4">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <button type="button" className={BUTTON_PLAIN} onClick={props.onBack}>
          <ArrowRight className="h-4 w-4" aria-hidden />
          الرجوع لكافة العملاء
        </button>
        <div className="flex flex-wrap gap-2">
          <button type="button" className={BUTTON_PLAIN} onClick={props.onEdit}>
            <Pencil className="h-4 w-4" aria-hidden />
            تعديل البيانات
          </button>
          {archived ? (
            <button type="button" className={BUTTON_PLAIN} disabled={props.busy} onClick={props.onRestore}>
              <ArchiveRestore className="h-4 w-4" aria-hidden />
              تنشيط الحساب
            </button>
          ) : (
            <button type="button" className={BUTTON_PLAIN} disabled={props.busy} onClick={props.onArchive}>
              <Archive className="h-4 w-4" aria-hidden />
              أرشفة الحساب
            </button>
          )}
          {props.canDelete && (
            <button type="button" className={BUTTON_DANGER} disabled={props.checking} onClick={props.onDelete}>
              <Trash2 className="h-4 w-4" aria-hidden />
              {props.checking ? 'جارٍ التحقق...' : 'حذف نهائي'}
            </button>
          )}
        </div>
      </div>

      <div className="grid grid-cols-1 gap-4 lg:grid-cols-3">
        <div className="rounded-2xl border border-slate-200 bg-white p-5">
          <span className="rounded-lg bg-slate-100 px-2 py-1 font-mono text-xs text-slate-600" dir="ltr">
            {customer.customerCode ?? ''}
          </span>
          <h2 className="mt-2 text-xl font-black text-slate-900">{customer.name ?? ''}</h2>
          {customer.companyName ? <p className="text-sm text-slate-500">{customer.companyName}</p> : null}
          <div className="mt-4 flex flex-col gap-2">
            <Row label="قناة التواصل المفضلة:" value={CHANNEL_LABELS[customer.preferredContactChannel ?? ''] ?? 'أخرى'} />
            <Row label="رقم الهاتف:" value={customer.mobile ?? ''} ltr />
            {customer.whatsappNumber ? <Row label="رقم الواتساب:" value={customer.whatsappNumber} ltr /> : null}
            {customer.email ? <Row label="البريد الإلكتروني:" value={customer.email} ltr /> : null}
            <Row label="الموقع:" value={`${customer.city ?? ''}، ${customer.country ?? ''}`} />
            {customer.notes ? <Row label="ملاحظات عامة:" value={customer.notes} /> : null}
          </div>
        </div>

        <div className="rounded-2xl border border-slate-200 bg-white p-5 lg:col-span-2">
          <div className="mb-4 flex flex-wrap items-center justify-between gap-2">
            <h3 className="text-lg font-black">الحساب المالي والتسديدات الشاملة (لشاشتي USD / SYP)</h3>
            <div className="flex gap-2">
              <button type="button" className={BUTTON_PLAIN} onClick={() => setOpen('obligation')}>
                <FilePlus2 className="h-4 w-4" aria-hidden />
                إنشاء فاتورة/مستحق
              </button>
              <button type="button" className={BUTTON_PRIMARY} onClick={() => setOpen('payment')}>
                <Wallet className="h-4 w-4" aria-hidden />
                تسجيل دفعة مقبوضة
              </button>
            </div>
          </div>
          {balances.length === 0 ? (
            <p className="rounded-xl bg-slate-50 p-4 text-sm text-slate-500">لم يتم تسجيل أي عمليات مالية أو ديون على هذا العميل بعد.</p>
          ) : (
            <div className="grid grid-cols-1 gap-3 xl:grid-cols-2">
              {balances.map((row) => {
                const name = CURRENCY_NAMES[row.currencyCode] ?? store.currencies.find((c) => c.code === row.currencyCode)?.nameArabic ?? '';
                return (
                  <div key={row.currencyCode} data-testid="balance-card" className="rounded-xl border border-slate-200 bg-slate-50 p-4 text-sm">
                    <p className="mb-2 font-black">
                      العملة: {name} ({row.currencyCode})
                    </p>
                    <p>إجمالي المستحقات: {money(row.totalObligationsMinor, row.currencyCode)}</p>
                    <p>المقبوض والمسدد: {money(row.totalPaidMinor, row.currencyCode)}</p>
                    <p className={row.totalRemainingMinor > 0 ? 'font-bold text-red-600' : 'text-slate-500'} data-testid="balance-remaining">
                      المتبقي المطلوب: {money(row.totalRemainingMinor, row.currencyCode)}
                    </p>
                    <p>رصيد فائض غير موزع: {money(row.totalUnallocatedMinor, row.currencyCode)}</p>
                  </div>
                );
              })}
            </div>
          )}
        </div>
      </div>

      <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">
        <div className="rounded-2xl border border-slate-200 bg-white p-5">
          <h3 className="mb-3 text-lg font-black">العقود والخدمات الفعلية للعميل</h3>
          {services.length === 0 ? (
            <p className="text-sm text-slate-500">لا توجد خدمات فعلية أو اشتراكات مربوطة بالعميل.</p>
          ) : (
            <ul className="flex flex-col gap-2">
              {services.map((service) => (
                <li key={service.id} className="flex items-center justify-between gap-2 rounded-xl bg-slate-50 p-3 text-sm">
                  <div>
                    <p className="font-bold">{service.title}</p>
                    <p className="text-xs text-slate-500">
                      البداية: {formatDate(service.startDate)} {service.endDate ? `| الانتهاء: ${formatDate(service.endDate)}` : ''}
                    </p>
                  </div>
                  <span
                    className={`rounded-lg px-2 py-1 text-xs font-bold ${
                      service.status === 'active' ? 'bg-emerald-100 text-emerald-700' : service.status === 'expired' ? 'bg-red-100 text-red-700' : 'bg-slate-200 text-slate-600'
                    }`}
                  >
                    {service.status === 'active' ? 'نشط' : service.status === 'expired' ? 'منتهي' : service.status}
                  </span>
                </li>
              ))}
            </ul>
          )}
        </div>
        <div className="rounded-2xl border border-slate-200 bg-white p-5">
          <h3 className="mb-3 text-lg font-black">المهام ومراحل المتابعة الجارية</h3>
          {tasks.length === 0 ? (
            <p className="text-sm text-slate-500">لا توجد مهام جارية لهذا العميل.</p>
          ) : (
            <ul className="flex flex-col gap-2">
              {tasks.map((task) => (
                <li key={task.id} className="flex items-center justify-between gap-2 rounded-xl bg-slate-50 p-3 text-sm">
                  <div>
                    <p className="font-bold">{task.title}</p>
                    <p className="text-xs text-slate-500">تاريخ الاستحقاق: {formatDate(task.dueDate)}</p>
                  </div>
                  <span className={`rounded-lg px-2 py-1 text-xs font-bold ${task.status === 'completed' ? 'bg-emerald-100 text-emerald-700' : 'bg-amber-100 text-amber-700'}`}>
                    {task.status === 'completed' ? 'مكتمل' : 'قيد المتابعة'}
                  </span>
                </li>
              ))}
            </ul>
          )}
        </div>
      </div>

      {open === 'payment' && (
        <PaymentDialog fields={payment} currencies={store.currencies} onChange={setPayment} onSubmit={submitPayment} onClose={() => setOpen(null)} />
      )}
      {open === 'obligation' && (
        <ObligationDialog fields={obligation} currencies={store.currencies} onChange={setObligation} onSubmit={submitObligation} onClose={() => setOpen(null)} />
      )}
    </section>
  );
}
