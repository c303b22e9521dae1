// The first page after login: the day's figures from the store, the newest
// reminders and audit entries. It writes nothing; its scan button reports
// through the store's own toast.
import { ArrowLeft, BellRing, Briefcase, Clock, ListTodo, Rocket, Users } from 'lucide-react';
import { useMemo, type ReactNode } from 'react';
import { formatAmountInSyp, formatDate, formatMoney } from '../data/rules';
import { useApp } from '../data/store/useApp';
import type { AuditLogEntry, NotificationInstance } from '../data/types';
import { HelpButton } from '../shell/helpers/HelpButton';
import type { TabId } from '../shell/roles';
import { BUTTON_ACCENT, BUTTON_PLAIN, BUTTON_PRIMARY, PageHeading } from '../kit';
import { auditTimeOfDay } from '../kit/textFormat';
import { dashboardFiguresOf } from './dashboardFigures';

export interface DashboardPageProps {
  setActiveTab: (tab: TabId) => void;
  onOpenProducts: () => void;
}

const PRIORITY_CHIP: Record<string, [string, string]> = {
  urgent: ['عاجل جداً', 'bg-rose-100 text-rose-800'],
  high: ['أولوية عالية', 'bg-amber-100 text-amber-900'],
};
const NORMAL_CHIP: [string, string] = ['عادي', 'bg-slate-100 text-slate-700'];

const AUDIT_CHIP: Record<string, string> = { create: 'إضافة سجل', update: 'تعديل سجل', archive: 'أرشفة' };

export function DashboardPage({ setActiveTab, onOpenProducts }: DashboardPageProps) {
  const app = useApp();
  const figures = useMemo(
    () => dashboardFiguresOf(app),
    // Every list the figures read; a reload replaces them.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [app.customers, app.customerServices, app.tasks, app.financialObligations, app.paymentAllocations, app.companyPayables, app.paymentsMade, app.paymentsReceived, app.serviceDefinitions, app.serviceCycles],
  );
  const pending = useMemo(() => app.notificationInstances.filter((n) => n.status === 'new'), [app.notificationInstances]);
  const { currencies } = app;
  const inSyp = (totals: Record<string, number>, code: string) => formatAmountInSyp(totals[code] ?? 0, code, currencies);

  return (
    <section className="mx-auto flex max-w-7xl flex-col gap-5" data-testid="dashboard-page">
      <PageHeading
        tone="dark"
        title="زلفورا – لوحة قيادة العمليات"
        subtitle="مرحباً بك في نظام زلفورا الداخلي. تابع العملاء والالتزامات المالية والخدمات النشطة والمستندات."
        help={<HelpButton page="01.html" sectionLabel="لوحة القيادة" dark />}
      >
        <button type="button" onClick={() => void app.triggerNotificationScan()} className={BUTTON_PRIMARY}>
          <BellRing className="h-4 w-4" aria-hidden />
          تحديث وفحص التنبيهات
        </button>
      </PageHeading>

      <div className="grid grid-cols-2 gap-4 xl:grid-cols-4" data-testid="dashboard-counters">
        <CounterCard icon={<Users />} title="العملاء النشطون" link="عرض قائمة العملاء ←" onLink={() => setActiveTab('customers')}>
          <Figure value={figures.activeCustomers} unit="عميل نشط" testId="count-customers" />
        </CounterCard>
        <CounterCard icon={<Briefcase />} title="الخدمات والاشتراكات النشطة" link="إدارة العقود والتجديد ←" onLink={() => setActiveTab('customer-services')}>
          <Figure value={figures.activeServices} unit="عقود" testId="count-services" />
        </CounterCard>
        <CounterCard icon={<Clock />} title="تنتهي خلال ٣٠ يوماً / منتهية" link="متابعة تنبيهات الواتساب ←" onLink={() => setActiveTab('communications')}>
          <div className="flex items-baseline gap-2">
            <Figure value={figures.endingSoon} unit="قريباً" testId="count-ending" />
            <span className="text-slate-300" aria-hidden>
              |
            </span>
            <Figure value={figures.expired} unit="منتهية" testId="count-expired" />
          </div>
        </CounterCard>
        <CounterCard icon={<ListTodo />} title="المهام المتأخرة المستحقة" link="عرض لوحة الـ Kanban ←" onLink={() => setActiveTab('tasks')}>
          <Figure value={figures.overdueTasks} unit="مهام متأخرة" testId="count-tasks" />
        </CounterCard>
      </div>

      <div className="flex flex-wrap items-center justify-between gap-3 rounded-2xl border border-indigo-200 bg-indigo-50 p-4">
        <div className="flex items-center gap-3">
          <Rocket className="h-7 w-7 shrink-0 text-indigo-700" aria-hidden />
          <div>
            <p className="font-bold text-indigo-950">منتجات نورفكس لابز الأخرى</p>
            <p className="text-sm text-indigo-900">أنظمة وتطبيقات جديدة لخدمة عملك — اكتشفها دون مغادرة التطبيق.</p>
          </div>
        </div>
        <button type="button" onClick={onOpenProducts} className={BUTTON_ACCENT}>
          <Rocket className="h-4 w-4" aria-hidden />
          استعرض منتجاتنا
        </button>
      </div>

      <div className="grid gap-5 lg:grid-cols-2">
        <div className="flex flex-col gap-5">
          <Box title="الموقف المالي الفعلي" line="ديون العملاء غير المحصلة والمسجلة بالنظام" chip="مفصول حسب العملة">
            <MoneyLine label="رصيد الدولار المستحق (USD)" value={inSyp(figures.receivable, 'USD')} testId="receivable-usd" />
            <MoneyLine label="رصيد الليرة المستحق (SYP)" value={formatMoney(figures.receivable.SYP ?? 0, 'SYP', currencies)} testId="receivable-syp" />
            <button type="button" onClick={() => setActiveTab('finance')} className={`${BUTTON_PLAIN} mt-3 w-full`}>
              عرض الحركات والقيود المالية بالتفصيل
            </button>
          </Box>
          <Box title="الالتزامات المستحقة على الشركة علينا" chip="مصاريف وموردين">
            <div className="grid grid-cols-2 gap-3">
              <MoneyCell label="الدولار (USD)" value={inSyp(figures.payable, 'USD')} testId="payable-usd" />
              <MoneyCell label="الليرة (SYP)" value={inSyp(figures.payable, 'SYP')} testId="payable-syp" />
            </div>
          </Box>
        </div>

        <Box
          title="تنبيهات الاستحقاق الفورية والنشطة"
          line="التنبيهات التلقائية المكتشفة التي تطلب المتابعة مع الزبائن"
          chip={`تنبيهات معلقة (${pending.length})`}
          chipTestId="pending-badge"
        >
          <ul className="flex max-h-[400px] flex-col gap-2 overflow-y-auto" data-testid="pending-list">
            {pending.length === 0 && (
              <li className="rounded-xl bg-emerald-50 p-4 text-sm text-emerald-900">
                ممتاز! لا توجد فواتير أو اشتراكات متأخرة المتابعة حالياً في هذه القائمة.
              </li>
            )}
            {pending.slice(0, 5).map((notification) => (
              <PendingItem key={notification.id} notification={notification} onOpen={() => setActiveTab('communications')} />
            ))}
          </ul>
          <button type="button" onClick={() => setActiveTab('communications')} className="mt-3 w-full rounded-xl bg-slate-900 py-2 text-sm font-bold text-white hover:bg-slate-800">
            عرض ومعالجة كافة تنبيهات العملاء ({pending.length} تنبيه)
          </button>
        </Box>
      </div>

      <Box title="حركة التدفق النقدي الفعلي خلال آخر ٣٠ يوماً" chip="آخر تحديث: قبل ثوانٍ">
        <div className="grid gap-3 md:grid-cols-2">
          <CashBox title="إجمالي المقبوضات المستلمة (Cash In)" usd={inSyp(figures.cashIn, 'USD')} syp={inSyp(figures.cashIn, 'SYP')} tone="emerald" testId="cash-in" />
          <CashBox title="إجمالي المدفوعات الصادرة للغير (Cash Out)" usd={inSyp(figures.cashOut, 'USD')} syp={inSyp(figures.cashOut, 'SYP')} tone="rose" testId="cash-out" />
        </div>
      </Box>

      <Box title="سجل العمليات التقني الأخير بالنظام">
        <ul className="flex max-h-[300px] flex-col divide-y divide-slate-100 overflow-y-auto" data-testid="audit-list">
          {app.auditLogs.slice(0, 8).map((entry) => (
            <AuditItem key={entry.id} entry={entry} />
          ))}
        </ul>
      </Box>
    </section>
  );
}

function Figure({ value, unit, testId }: { value: number; unit: string; testId: string }) {
  return (
    <p className="flex items-baseline gap-1">
      <span className="text-3xl font-black text-slate-900" data-testid={testId}>
        {value}
      </span>
      <span className="text-sm text-slate-600">{unit}</span>
    </p>
  );
}

function CounterCard({ icon, title, link, onLink, children }: { icon: ReactNode; title: string; link: string; onLink: () => void; children: ReactNode }) {
  return (
    <div className="flex flex-col justify-between gap-3 rounded-2xl border border-slate-200 bg-white p-4 shadow-sm">
      <div className="flex items-center gap-2 text-sm font-bold text-slate-700">
        <span className="h-5 w-5 text-indigo-700 [&>svg]:h-5 [&>svg]:w-5" aria-hidden>
          {icon}
        </span>
        {title}
      </div>
      {children}
      <button type="button" onClick={onLink} className="self-start text-sm font-bold text-indigo-700 hover:underline">
        {link}
      </button>
    </div>
  );
}

function Box({ title, line, chip, chipTestId, children }: { title: string; line?: string; chip?: string; chipTestId?: string; children: ReactNode }) {
  return (
    <div className="rounded-2xl border border-slate-200 bg-white p-5 shadow-sm">
      <div className="mb-3 flex flex-wrap items-start justify-between gap-2">
        <div>
          <h2 className="text-lg font-black text-slate-900">{title}</h2>
          {line && <p className="text-sm text-slate-600">{line}</p>}
        </div>
        {chip && (
          <span className="rounded-full bg-slate-100 px-3 py-1 text-xs font-bold text-slate-700" data-testid={chipTestId}>
            {chip}
          </span>
        )}
      </div>
      {children}
    </div>
  );
}

function MoneyLine({ label, value, testId }: { label: string; value: string; testId: string }) {
  return (
    <div className="flex flex-wrap items-baseline justify-between gap-2 border-b border-slate-100 py-2">
      <span className="text-sm text-slate-700">{label}</span>
      <span className="font-bold text-slate-900" dir="ltr" data-testid={testId}>
        {value}
      </span>
    </div>
  );
}

function MoneyCell({ label, value, testId }: { label: string; value: string; testId: string }) {
  return (
    <div className="rounded-xl bg-slate-50 p-3">
      <p className="text-xs font-bold text-slate-600">{label}</p>
      <p className="mt-1 font-bold text-slate-900" dir="ltr" data-testid={testId}>
        {value}
      </p>
    </div>
  );
}

function CashBox({ title, usd, syp, tone, testId }: { title: string; usd: string; syp: string; tone: 'emerald' | 'rose'; testId: string }) {
  const look = tone === 'emerald' ? 'border-emerald-200 bg-emerald-50' : 'border-rose-200 bg-rose-50';
  return (
    <div className={`rounded-xl border p-4 ${look}`} data-testid={testId}>
      <p className="mb-2 text-sm font-bold text-slate-800">{title}</p>
      <MoneyLine label="دولار أمريكي" value={usd} testId={`${testId}-usd`} />
      <MoneyLine label="ليرة سورية" value={syp} testId={`${testId}-syp`} />
    </div>
  );
}

function PendingItem({ notification, onOpen }: { notification: NotificationInstance; onOpen: () => void }) {
  const [label, look] = PRIORITY_CHIP[String(notification.priority)] ?? NORMAL_CHIP;
  return (
    <li className="rounded-xl border border-slate-200 p-3">
      <div className="flex items-center justify-between gap-2">
        <span className={`rounded-full px-2 py-0.5 text-xs font-bold ${look}`}>{label}</span>
        <span className="text-xs text-slate-600">{formatDate(notification.dueDate)}</span>
      </div>
      <p className="mt-1 truncate font-bold text-slate-900">{notification.title}</p>
      <p className="line-clamp-2 text-sm text-slate-600">{notification.message}</p>
      <button type="button" onClick={onOpen} className="mt-1 flex items-center gap-1 text-sm font-bold text-emerald-700 hover:underline">
        توليد الواتساب
        <ArrowLeft className="h-4 w-4" aria-hidden />
      </button>
    </li>
  );
}

function AuditItem({ entry }: { entry: AuditLogEntry }) {
  return (
    <li className="flex items-center gap-3 py-2">
      <span className="shrink-0 rounded-full bg-slate-100 px-2 py-0.5 text-xs font-bold text-slate-700">{AUDIT_CHIP[String(entry.action)] ?? 'عملية'}</span>
      <span className="shrink-0 text-xs text-slate-600" dir="ltr">
        {auditTimeOfDay(entry.timestamp)}
      </span>
      <div className="min-w-0">
        <p className="truncate text-sm font-bold text-slate-800">{entry.entityLabel}</p>
        {entry.notes && <p className="truncate text-xs text-slate-600">{entry.notes}</p>}
      </div>
    </li>
  );
}
