// Subscriptions: the list of every customer's services, the detail panel with
// custom-field values and cycles, activation, renewal, suspend/reactivate and
// the guarded deletion.
import { Pause, Play, Search, Trash2 } from 'lucide-react';
import { useMemo, useState } from 'react';
import { DatePicker } from '../kit';
import { billingOfService } from '../data/rules/billedUntil';
import { formatDate, nowIso, todayUtc } from '../data/rules/dates';
import { DEFAULT_CURRENCIES } from '../data/rules/money';
import { useApp } from '../data/store/useApp';
import type { Currency, CustomerService } from '../data/types';
import { formatErrorMessage } from '../shell/helpers/errorMessage';
import { useBusy } from '../shell/helpers/useBusy';
import { useToast } from '../data/toast';
import { customFieldsOf, customFieldValuesOf } from '../catalogue/catalogueRules';
import {
  activationChanges,
  activationError,
  cyclesOf,
  definitionChoice,
  renewalChanges,
  renewalDefaults,
  renewalError,
  statusTogglePatch,
  subscriptionDeletionRefusal,
  SUBSCRIPTIONS_PAGE_SIZE,
  subscriptionRows,
  type ActivationForm,
  type RenewalForm,
  subscriptionStatusLabel,
} from './subscriptionRules';
import { BUTTON_PRIMARY, ConfirmDialog, Dialog, Field, Form, FormButtons, useFieldMessages, ListFooter, NumberInput, PageHeading, Select, TextArea, TextInput, pageOf, useRowsInView } from '../kit';
import { indexBy } from '../data/rules/indexes';
import { HelpButton } from '../shell/helpers/HelpButton';
import { activationProblems, customValueKey, renewalProblems } from './formProblems';

function DateField(props: { label: string; value: string; message?: string | null; onChange: (value: string) => void }) {
  return (
    <div data-testid={`date-${props.label}`}>
      <Field label={props.label} message={props.message}>
        <DatePicker value={props.value} onChange={props.onChange} />
      </Field>
    </div>
  );
}

function CurrencyFields(props: {
  currencies: readonly Currency[];
  code: string;
  rate: string;
  rateLabel: string;
  hint: string;
  rateMessage?: string | null;
  onChange: (patch: { currencyCode?: string; rateText?: string }) => void;
}) {
  const active = props.currencies.filter((c) => c.active === true || c.active === 1);
  const list = active.length > 0 ? active : DEFAULT_CURRENCIES;
  const chosen = list.find((c) => c.code === props.code);
  return (
    <>
      <Field label="العملة المطالب بها">
        <Select value={props.code} onChange={(e) => props.onChange({ currencyCode: e.target.value })}>
          {list.map((c) => (
            <option key={c.code} value={c.code}>
              {c.nameArabic} ({c.code})
            </option>
          ))}
        </Select>
      </Field>
      {props.code !== 'USD' && (
        <Field label={`${props.rateLabel} (1 دولار = ؟ ${chosen?.symbol ?? props.code})`} className="col-span-2" message={props.rateMessage}>
          <TextInput
            inputMode="decimal"
            placeholder={`السعر المعتمد: ${chosen?.exchangeRateUsd ?? ''}`}
            value={props.rate}
            onChange={(e) => props.onChange({ rateText: e.target.value })}
          />
          <span className="mt-1 block text-[11px] text-slate-500">{props.hint}</span>
        </Field>
      )}
    </>
  );
}

/** About how high a subscription's row is with the gap under it, px. */
const SUBSCRIPTION_ROW_HEIGHT = 74;

const EMPTY_ACTIVATION: ActivationForm = {
  customerId: '',
  definitionId: '',
  title: '',
  description: '',
  startDate: '',
  endDate: '',
  employee: '',
  values: {},
  bill: true,
  amountText: '',
  currencyCode: 'USD',
  rateText: '',
  dueDate: '',
};


export function CustomerServicesPage() {
  const app = useApp();
  const { customers, currencies, serviceDefinitions, customerServices, serviceCycles, financialObligations } = app;
  const { showToast } = useToast();
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [activation, setActivation] = useState<ActivationForm | null>(null);
  const [renewal, setRenewal] = useState<RenewalForm | null>(null);
  const [deleting, setDeleting] = useState<CustomerService | null>(null);
  const activating = useBusy();
  const renewing = useBusy();
  const activationChecks = useFieldMessages<string>();
  const renewalChecks = useFieldMessages<string>();
  const toggling = useBusy();
  const removal = useBusy();

  const byId = indexBy(customers, 'id');
  const names = { get: (id: string) => byId.get(id)?.name };
  const activeCustomers = useMemo(() => customers.filter((c) => c.status === 'active'), [customers]);
  // Every match counts; a page of them is drawn.
  const matches = subscriptionRows(customerServices, customers, search);
  const shown = pageOf(matches, page, SUBSCRIPTIONS_PAGE_SIZE);
  // Of the page's rows, those down to the window's bottom are mounted; scrolling mounts the rest.
  const inView = useRowsInView(shown.rows.length, { lineHeight: SUBSCRIPTION_ROW_HEIGHT }, `${search}|${shown.page}`);
  const selected = (selectedId ? indexBy(customerServices, 'id').get(selectedId) : undefined) ?? null;
  // What the chosen subscription has billed, from the same lists the periodic run reads; only
  // its own rows are worked out, so a change elsewhere costs the page no pass over every subscription.
  const selectedBilling = useMemo(
    () => (selected ? billingOfService({ customerServices, serviceDefinitions, financialObligations, serviceCycles }, selected.id) : undefined),
    [selected, customerServices, serviceDefinitions, financialObligations, serviceCycles],
  );
  // Active customers as the activation's options: made once per customer list, so a redraw of the
  // open dialog (a keystroke, the write's busy state) passes over thousands of them unchanged.
  const customerOptions = useMemo(
    () =>
      activeCustomers.map((c) => (
        <option key={c.id} value={c.id}>
          {c.name}
        </option>
      )),
    [activeCustomers],
  );
  const chosenDefinition = serviceDefinitions.find((d) => d.id === activation?.definitionId);

  function openActivation() {
    // Every opening starts afresh: nothing of an earlier customer carries over.
    const start = todayUtc();
    const first = serviceDefinitions[0];
    const form: ActivationForm = { ...EMPTY_ACTIVATION, startDate: start, customerId: activeCustomers[0]?.id ?? '' };
    activationChecks.show({});
    setActivation(first ? { ...form, ...definitionChoice(first, start) } : form);
  }

  function chooseDefinition(id: string) {
    const definition = serviceDefinitions.find((d) => d.id === id);
    setActivation((form) => (form ? (definition ? { ...form, ...definitionChoice(definition, form.startDate) } : { ...form, definitionId: '' }) : form));
  }

  function submitActivation() {
    if (!activation) return;
    const valid = activationChecks.show(activationProblems(activation, chosenDefinition, currencies));
    const refused = activationError(activation, currencies);
    if (refused) {
      showToast(refused, 'error');
      return;
    }
    if (!valid) return;
    void activating.run(async () => {
      try {
        await app.applyChanges(activationChanges(activation, currencies, todayUtc(), nowIso()));
        showToast('تم حجز الاشتراك وإثبات الدورة والفوترة بنجاح!', 'success');
        setActivation(null);
      } catch (error) {
        showToast(formatErrorMessage(error, 'حدث خطأ أثناء حجز اشتراك الخدمة'), 'error');
      }
    });
  }

  function submitRenewal() {
    if (!renewal || !selected) return;
    const valid = renewalChecks.show(renewalProblems(renewal, currencies, selectedBilling?.billedUntil));
    const refused = renewalError(renewal, currencies, selectedBilling?.billedUntil);
    if (refused) {
      showToast(refused, 'error');
      return;
    }
    if (!valid) return;
    void renewing.run(async () => {
      try {
        const { number, changes } = renewalChanges(selected, serviceCycles, renewal, currencies, nowIso(), todayUtc());
        await app.applyChanges(changes);
        showToast(`تم تجديد الاشتراك بنجاح والانتقال للدورة رقم ${number}!`, 'success');
        setRenewal(null);
        setSelectedId(null);
      } catch (error) {
        showToast(formatErrorMessage(error, 'حدث خطأ أثناء إجراء تجديد الدورة'), 'error');
      }
    });
  }

  function toggle(service: CustomerService) {
    const patch = statusTogglePatch(service, todayUtc());
    const { status } = patch;
    void toggling.run(async () => {
      try {
        await app.updateEntity('customerServices', service.id, patch, `تغيير حالة الاشتراك لـ ${status === 'active' ? 'نشط' : 'معلق'}`);
        showToast(`تم تعديل حالة الخدمة لـ ${status === 'active' ? 'نشط' : 'معلق وموقوف'} بنجاح.`, 'success');
      } catch (error) {
        showToast(formatErrorMessage(error, 'حدث خطأ أثناء تغيير حالة الخدمة'), 'error');
      }
    });
  }

  function askDelete(service: CustomerService) {
    const refusal = subscriptionDeletionRefusal(service, financialObligations, serviceCycles);
    if (refusal) showToast(refusal, 'error');
    else setDeleting(service);
  }

  function confirmDelete() {
    const service = deleting;
    if (!service) return;
    void removal.run(async () => {
      try {
        await app.deleteEntityPermanently('customerServices', service.id, `حذف اشتراك الخدمة: ${service.title}`);
        showToast('تم مسح الاشتراك نهائياً.', 'success');
        setDeleting(null);
        setSelectedId(null);
      } catch (error) {
        showToast(formatErrorMessage(error, 'حدث خطأ أثناء حذف الاشتراك'), 'error');
      }
    });
  }

  const setA = (patch: Partial<ActivationForm>) => {
    for (const key of Object.keys(patch)) activationChecks.clear(key);
    for (const name of Object.keys(patch.values ?? {})) activationChecks.clear(customValueKey(name));
    setActivation((form) => (form ? { ...form, ...patch } : form));
  };
  const setR = (patch: Partial<RenewalForm>) => {
    for (const key of Object.keys(patch)) renewalChecks.clear(key);
    setRenewal((form) => (form ? { ...form, ...patch } : form));
  };

  return (
    <section data-testid="subscriptions-page" className="mx-auto max-w-[1400px]">
      <PageHeading
        className="mb-5"
        title="اشتراكات وعقود العملاء الجارية"
        subtitle="تفعيل الخدمات للعملاء، متابعة الموظفين المكلفين، وإجراء عمليات التجديد وتدوير الخدمات."
        help={<HelpButton page="05.html" sectionLabel="اشتراكات وعقود العملاء" />}
      >
        <button type="button" className={BUTTON_PRIMARY} onClick={openActivation}>
          تفعيل خدمة لعميل
        </button>
      </PageHeading>

      <div className="grid grid-cols-5 gap-4">
        <div className="col-span-3 min-w-0">
          <div className="relative mb-3">
            <Search className="pointer-events-none absolute right-3 top-2.5 h-4 w-4 text-slate-400" aria-hidden />
            <TextInput className="pr-9" type="search" placeholder="ابحث باسم الخدمة، العميل، الموظف المكلف..." value={search} onChange={(e) => {
              setSearch(e.target.value);
              setPage(1);
            }} />
          </div>
          {matches.length === 0 ? (
            <p className="rounded-2xl border-2 border-dashed border-slate-300 bg-white/60 p-8 text-center text-sm text-slate-500">لا توجد اشتراكات أو عقود مفعلة حالياً ومطابقة للبحث.</p>
          ) : (
            <ul ref={inView.listRef} className="flex flex-col gap-2">
              {shown.rows.slice(0, inView.count).map((service) => (
                <li key={service.id}>
                  <button
                    type="button"
                    data-testid="subscription-row"
                    onClick={() => setSelectedId(service.id)}
                    className={`w-full rounded-2xl border p-3 text-right transition ${service.id === selectedId ? 'border-amber-400 bg-amber-50' : 'border-slate-200 bg-white hover:border-slate-300'}`}
                  >
                    <div className="flex items-center justify-between gap-2">
                      <span className="flex min-w-0 items-center gap-2 font-bold text-slate-800">
                        <span className={`h-2.5 w-2.5 shrink-0 rounded-full ${service.status === 'active' ? 'bg-emerald-500' : service.status === 'expired' ? 'bg-red-500' : 'bg-amber-500'}`} />
                        <span className="truncate">{service.title}</span>
                      </span>
                      <span className="shrink-0 rounded-full bg-slate-100 px-2 py-0.5 text-[11px] font-bold text-slate-600" data-testid="subscription-status">
                        {subscriptionStatusLabel(service.status)}
                      </span>
                    </div>
                    <div className="mt-1 flex flex-wrap gap-x-4 text-xs text-slate-500">
                      <span>المستفيد: {names.get(service.customerId) ?? 'مجهول'}</span>
                      <span>البداية: {formatDate(service.startDate)}</span>
                      {service.endDate && <span>الانتهاء: {formatDate(service.endDate)}</span>}
                      {service.assignedEmployeeName && <span>المسؤول: {service.assignedEmployeeName}</span>}
                    </div>
                  </button>
                </li>
              ))}
              {inView.restHeight > 0 && <li aria-hidden style={{ height: inView.restHeight }} />}
            </ul>
          )}
          <div className="mt-3">
            <ListFooter window={shown} noun="اشتراك" onPage={setPage} testId="subscriptions-footer" />
          </div>
        </div>

        <aside className="col-span-2 min-w-0 rounded-2xl border border-slate-200 bg-white p-4" data-testid="subscription-panel">
          {!selected ? (
            <p className="text-sm leading-7 text-slate-500">تفضل بتحديد اشتراك/خدمة من القائمة لعرض تفاصيل العقود والمواصفات المخصصة ومراحل التجديد والدورات.</p>
          ) : (
            <SubscriptionPanel
              service={selected}
              customerName={names.get(selected.customerId)}
              cycles={cyclesOf(selected.id, serviceCycles)}
              busy={toggling.busy}
              onToggle={() => toggle(selected)}
              onDelete={() => askDelete(selected)}
              onRenew={() => {
                renewalChecks.show({});
                setRenewal({ ...renewalDefaults(selectedBilling, todayUtc(), currencies), endDate: '', costText: '', dueDate: '', notes: '' });
              }}
            />
          )}
        </aside>
      </div>

      {activation && (
        <Dialog title="تفعيل خدمة جديدة لعميل" testId="activation-form" width="xl" busy={activating.busy} onClose={() => setActivation(null)}>
          <Form formRef={activationChecks.formRef} onSubmit={submitActivation} className="grid grid-cols-2 gap-4">
            <Field label="العميل المستفيد *" message={activationChecks.messages.customerId}>
              <Select value={activation.customerId} onChange={(e) => setA({ customerId: e.target.value })}>
                <option value="">-- اختر عميلاً --</option>
                {customerOptions}
              </Select>
            </Field>
            <Field label="تعريف الخدمة المرجعي *" message={activationChecks.messages.definitionId}>
              <Select value={activation.definitionId} onChange={(e) => chooseDefinition(e.target.value)}>
                <option value="">-- اختر تعريفاً --</option>
                {serviceDefinitions.map((d) => (
                  <option key={d.id} value={d.id}>
                    {d.name}
                  </option>
                ))}
              </Select>
            </Field>
            <Field label="اسم الاشتراك المالي للعميل *" message={activationChecks.messages.title}>
              <TextInput placeholder="مثال: استضافة موقع المتجر الإلكتروني" value={activation.title} onChange={(e) => setA({ title: e.target.value })} />
            </Field>
            <Field label="الموظف المكلف بالمتابعة والتنفيذ">
              <TextInput placeholder="مثال: م. رامي - قسم الدعم الفني" value={activation.employee} onChange={(e) => setA({ employee: e.target.value })} />
            </Field>
            <DateField label="تاريخ تفعيل وبداية الدورة الأولى *" message={activationChecks.messages.startDate} value={activation.startDate} onChange={(startDate) => setA({ startDate })} />
            <DateField label="تاريخ انتهاء الصلاحية/التجديد المتوقع" message={activationChecks.messages.endDate} value={activation.endDate} onChange={(endDate) => setA({ endDate })} />
            <Field label="شرح عام وبنود الاتفاق الخاصة بالعميل" className="col-span-2">
              <TextArea rows={2} value={activation.description} onChange={(e) => setA({ description: e.target.value })} />
            </Field>
            {chosenDefinition && customFieldsOf(chosenDefinition).length > 0 && (
              <fieldset className="col-span-2 grid grid-cols-2 gap-3 rounded-2xl border border-indigo-200 bg-indigo-50/50 p-4" data-testid="custom-values">
                <legend className="px-2 text-sm font-black text-indigo-900">المواصفات والمقاييس المخصصة للخدمة المختارة</legend>
                {customFieldsOf(chosenDefinition).map((field) => {
                  const value = activation.values[field.name];
                  const label = field.required && field.type !== 'checkbox' ? `${field.label} *` : field.label;
                  const set = (next: string | boolean) => setA({ values: { ...activation.values, [field.name]: next } });
                  if (field.type === 'checkbox') {
                    return (
                      <label key={field.id || field.name} className="flex items-center gap-2 text-sm">
                        <input type="checkbox" className="h-4 w-4 accent-amber-500" checked={value === true} onChange={(e) => set(e.target.checked)} />
                        {field.label}
                      </label>
                    );
                  }
                  const text = typeof value === 'string' ? value : '';
                  return (
                    <Field key={field.id || field.name} label={label} message={activationChecks.messages[customValueKey(field.name)]}>
                      {field.type === 'select' ? (
                        <Select value={text} onChange={(e) => set(e.target.value)}>
                          <option value="">-- اختر --</option>
                          {field.options.map((option) => (
                            <option key={option} value={option}>
                              {option}
                            </option>
                          ))}
                        </Select>
                      ) : field.type === 'textarea' ? (
                        <TextArea rows={2} value={text} onChange={(e) => set(e.target.value)} />
                      ) : (
                        <TextInput
                          type={field.type === 'url' || field.type === 'number' || field.type === 'date' ? field.type : 'text'}
                          value={text}
                          onChange={(e) => set(e.target.value)}
                        />
                      )}
                    </Field>
                  );
                })}
              </fieldset>
            )}
            <label className="col-span-2 flex items-center gap-2 text-sm font-bold text-slate-700">
              <input type="checkbox" className="h-4 w-4 accent-amber-500" checked={activation.bill} onChange={(e) => setA({ bill: e.target.checked })} />
              توليد مطالبة مالية/فاتورة كاستحقاق للدورة الأولى فور الحفظ
            </label>
            {activation.bill && (
              <>
                <Field label="المبلغ المطلوب *" message={activationChecks.messages.amountText}>
                  <NumberInput min="0" placeholder="مثال: 120" value={activation.amountText} onChange={(e) => setA({ amountText: e.target.value })} />
                </Field>
                <CurrencyFields
                  currencies={currencies}
                  code={activation.currencyCode}
                  rate={activation.rateText}
                  rateLabel="سعر الصرف عند الفوترة"
                  rateMessage={activationChecks.messages.rateText}
                  hint="يُحفظ مع الفاتورة لتقارير التحويل المستقبلية. اتركه فارغاً لاستخدام السعر المعتمد."
                  onChange={setA}
                />
                <DateField label="تاريخ استحقاق التحصيل" value={activation.dueDate} onChange={(dueDate) => setA({ dueDate })} />
              </>
            )}
            <div className="col-span-2">
              <FormButtons submitLabel="تفعيل وحفظ الاشتراك" busy={activating.busy} onCancel={() => setActivation(null)} />
            </div>
          </Form>
        </Dialog>
      )}

      {renewal && selected && (
        <Dialog title="إجراء تجديد دورة العقد المختار" testId="renewal-form" width="xl" busy={renewing.busy} onClose={() => setRenewal(null)}>
          <Form formRef={renewalChecks.formRef} onSubmit={submitRenewal} className="grid grid-cols-2 gap-4">
            <DateField label="تاريخ بداية الدورة الجديدة *" message={renewalChecks.messages.startDate} value={renewal.startDate} onChange={(startDate) => setR({ startDate })} />
            <DateField label="تاريخ انتهاء الدورة الجديدة" message={renewalChecks.messages.endDate} value={renewal.endDate} onChange={(endDate) => setR({ endDate })} />
            <Field label="سعر وتكلفة الدورة الجديدة للتجديد *" message={renewalChecks.messages.costText}>
              <NumberInput min="0" placeholder="مثال: 130" value={renewal.costText} onChange={(e) => setR({ costText: e.target.value })} />
            </Field>
            <CurrencyFields
              currencies={currencies}
              code={renewal.currencyCode}
              rate={renewal.rateText}
              rateLabel="سعر الصرف عند التجديد"
              rateMessage={renewalChecks.messages.rateText}
              hint="يُحفظ مع فاتورة التجديد لتقارير التحويل المستقبلية."
              onChange={setR}
            />
            <DateField label="تاريخ استحقاق التحصيل للتجديد" value={renewal.dueDate} onChange={(dueDate) => setR({ dueDate })} />
            <Field label="ملاحظات التجديد" className="col-span-2">
              <TextInput placeholder="مثال: تمت زيادة السعر بسبب زيادة مساحة السيرفر" value={renewal.notes} onChange={(e) => setR({ notes: e.target.value })} />
            </Field>
            <div className="col-span-2">
              <FormButtons submitLabel="حفظ وتدوير الدورة" busy={renewing.busy} onCancel={() => setRenewal(null)} />
            </div>
          </Form>
        </Dialog>
      )}

      {deleting && (
        <ConfirmDialog
          title="حذف اشتراك خدمة نهائي"
          testId="subscription-delete-dialog"
          confirmLabel="حذف نهائي"
          runningLabel="جارٍ الحذف..."
          running={removal.busy}
          onCancel={() => setDeleting(null)}
          onConfirm={confirmDelete}
        >
          <dl className="mb-3 grid grid-cols-[auto_1fr] gap-x-3">
            <dt className="font-bold">العميل:</dt>
            <dd>{names.get(deleting.customerId) ?? '---'}</dd>
            <dt className="font-bold">الخدمة:</dt>
            <dd>{deleting.title}</dd>
            <dt className="font-bold">الحالة:</dt>
            <dd>{deleting.status === 'active' ? 'نشط' : 'معلق'}</dd>
          </dl>
          <p className="rounded-xl bg-red-50 p-3 text-red-800">⚠️ الحذف نهائي ولا يمكن التراجع عنه. تم التحقق من عدم وجود فواتير أو دورات مرتبطة بهذا الاشتراك.</p>
        </ConfirmDialog>
      )}
    </section>
  );
}

function SubscriptionPanel(props: {
  service: CustomerService;
  customerName: string | undefined;
  cycles: ReturnType<typeof cyclesOf>;
  busy: boolean;
  onToggle: () => void;
  onDelete: () => void;
  onRenew: () => void;
}) {
  const { service } = props;
  const values = Object.entries(customFieldValuesOf(service));
  const active = service.status === 'active';
  return (
    <div>
      <div className="mb-3 flex items-center justify-between">
        <span className={`rounded-full px-3 py-1 text-xs font-bold ${active ? 'bg-emerald-100 text-emerald-800' : 'bg-red-100 text-red-700'}`} data-testid="panel-status">
          {active ? 'عقد نشط' : 'موقف/منتهي'}
        </span>
        <span className="flex gap-1">
          <button type="button" title={active ? 'تعليق مؤقت' : 'تنشيط'} aria-label={active ? 'تعليق مؤقت' : 'تنشيط'} disabled={props.busy} onClick={props.onToggle} className="rounded-lg p-2 text-amber-700 hover:bg-amber-50 disabled:opacity-50">
            {active ? <Pause className="h-4 w-4" aria-hidden /> : <Play className="h-4 w-4" aria-hidden />}
          </button>
          <button type="button" title="حذف نهائي" aria-label="حذف نهائي" onClick={props.onDelete} className="rounded-lg p-2 text-red-600 hover:bg-red-50">
            <Trash2 className="h-4 w-4" aria-hidden />
          </button>
        </span>
      </div>
      <h3 className="text-lg font-black text-slate-800">{service.title}</h3>
      <p className="text-sm text-slate-600">المستفيد: {props.customerName ?? 'مجهول'}</p>
      {service.description && <p className="mt-2 text-sm text-slate-500">{service.description}</p>}
      {values.length > 0 && (
        <div className="mt-4 rounded-xl bg-slate-50 p-3" data-testid="panel-values">
          <h4 className="mb-2 text-xs font-black text-slate-600">المواصفات والحقول المسجلة للخدمة</h4>
          <ul className="text-sm">
            {values.map(([key, value]) => (
              <li key={key} className="flex gap-2">
                <span className="font-mono text-xs text-slate-500" dir="ltr">
                  {key}
                </span>
                :<span className="break-all">{String(value)}</span>
              </li>
            ))}
          </ul>
        </div>
      )}
      <div className="mt-4">
        <div className="mb-2 flex items-center justify-between">
          <h4 className="text-sm font-black text-slate-700">السجل التاريخي لدورات التجديد</h4>
          <button type="button" className="rounded-xl bg-slate-900 px-3 py-1.5 text-xs font-bold text-white hover:bg-slate-700" onClick={props.onRenew}>
            تجديد دورة العقد
          </button>
        </div>
        <ul className="flex flex-col gap-2" data-testid="panel-cycles">
          {props.cycles.map((cycle) => (
            <li key={cycle.id} data-testid="cycle-row" className="flex items-center justify-between rounded-xl border border-slate-200 p-2 text-xs">
              <span className="font-bold">الدورة رقم {cycle.cycleNumber}</span>
              <span className="text-slate-500">
                {formatDate(cycle.startDate)} إلى {formatDate(cycle.endDate)}
              </span>
              <span className={cycle.status === 'active' ? 'font-bold text-emerald-700' : 'text-slate-500'}>{cycle.status === 'active' ? 'نشطة جارية' : 'مكتملة'}</span>
            </li>
          ))}
        </ul>
      </div>
    </div>
  );
}
