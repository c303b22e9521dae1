// Subscriptions: the rows an activation and a renewal write (each set saved
// together, so a failure leaves nothing half-written and a retry never writes
// twice), cycle numbering, money entry, status changes and the deletion guard.
import { ID_PREFIX, newId } from '../data/ids';
import { addDuration } from '../data/rules/duration';
import { isCalendarDate, type SubscriptionBilling } from '../data/rules/billedUntil';
import { daysBetween, formatDate, utcMidnight } from '../data/rules/dates';
import { indexBy, isUnchanging, keptWith } from '../data/rules/indexes';
import { parseAmountMinor } from '../data/rules/money';
import { missingRateMessage, rateInForce } from '../data/rules/rates';
import type { EntityChange } from '../data/store/appContext';
import type { Currency, Customer, CustomerService, FinancialObligation, ServiceCycle, ServiceDefinition } from '../data/types';
import { customFieldsOf } from '../catalogue/catalogueRules';

export type FieldValues = Record<string, string | boolean>;

export interface ActivationForm {
  customerId: string;
  definitionId: string;
  title: string;
  description: string;
  startDate: string;
  endDate: string;
  employee: string;
  values: FieldValues;
  bill: boolean;
  amountText: string;
  currencyCode: string;
  rateText: string;
  dueDate: string;
}

export interface RenewalForm {
  startDate: string;
  endDate: string;
  costText: string;
  currencyCode: string;
  rateText: string;
  dueDate: string;
  notes: string;
}

/** What choosing a definition sets in the activation form. */
export function definitionChoice(definition: ServiceDefinition, startDate: string): Partial<ActivationForm> {
  const values: FieldValues = {};
  for (const field of customFieldsOf(definition)) values[field.name] = field.type === 'checkbox' ? false : '';
  const choice: Partial<ActivationForm> = { definitionId: definition.id, title: definition.name.replace(' [DEMO]', ''), values };
  if (!Number.isNaN(utcMidnight(startDate))) {
    const end = addDuration(startDate, Number(definition.defaultDurationValue ?? 1), String(definition.defaultDurationUnit ?? 'month'));
    choice.endDate = end;
    choice.dueDate = end;
  }
  return choice;
}

/** An end date before the start date is refused. */
function endBeforeStart(start: string, end: string): boolean {
  return end !== '' && daysBetween(start, end) < 0;
}

/** "" when the activation may be written, else the message refusing it. */
export function activationError(form: ActivationForm, currencies: readonly Currency[]): string {
  if (!form.customerId || !form.definitionId || form.title.trim() === '') return 'الرجاء تعبئة الحقول الإجبارية واختيار العميل والخدمة.';
  if (!form.startDate) return 'الرجاء تحديد تاريخ تفعيل وبداية الدورة الأولى.';
  if (endBeforeStart(form.startDate, form.endDate)) return 'تاريخ الانتهاء لا يمكن أن يسبق تاريخ البداية.';
  if (form.bill) {
    const money = moneyEntry(form.amountText, form.currencyCode, form.rateText, currencies);
    if (money === null) return 'الرجاء إدخال مبلغ المطالبة الأولى (رقم أكبر من صفر) أو إلغاء خيار توليد المطالبة.';
    if (money.exchangeRate === undefined) return missingRateMessage(form.currencyCode, currencies);
  }
  return '';
}

/** Why a renewal may not start on `start`: it would bill again a period billed up to `billedUntil`; "" when it may. */
export function billedStartRefusal(start: string, billedUntil = ''): string {
  if (!isCalendarDate(billedUntil) || start >= billedUntil) return '';
  return `هذا الاشتراك مفوتر حتى ${formatDate(billedUntil)}. اختر تاريخ بداية للدورة الجديدة لا يسبق ${formatDate(billedUntil)} حتى لا تُفوتر الفترة نفسها مرتين.`;
}

/**
 * "" when the renewal may be written, else the message refusing it. A renewal
 * starting before the subscription's billed-until date would bill a period
 * already billed.
 */
export function renewalError(form: RenewalForm, currencies: readonly Currency[], billedUntil = ''): string {
  if (!form.startDate) return 'الرجاء تحديد تاريخ بداية الدورة الجديدة.';
  const money = moneyEntry(form.costText, form.currencyCode, form.rateText, currencies);
  if (money === null) return 'الرجاء إدخال كلفة تجديد دورة الخدمة الجديدة.';
  if (endBeforeStart(form.startDate, form.endDate)) return 'تاريخ الانتهاء لا يمكن أن يسبق تاريخ البداية.';
  const billed = billedStartRefusal(form.startDate, billedUntil);
  if (billed) return billed;
  if (money.exchangeRate === undefined) return missingRateMessage(form.currencyCode, currencies);
  return '';
}

/**
 * How the renewal dialog opens: on today, or on the billed-until date when
 * that is later; in the currency (and at the rate) of the subscription's
 * latest unwaived bill, else in US dollars.
 */
export function renewalDefaults(
  billing: Pick<SubscriptionBilling, 'billedUntil' | 'template'> | undefined,
  today: string,
  currencies: readonly Currency[] = [],
): Pick<RenewalForm, 'startDate' | 'currencyCode' | 'rateText'> {
  const billedUntil = billing?.billedUntil ?? '';
  const startDate = isCalendarDate(billedUntil) && billedUntil > today ? billedUntil : today;
  const template = billing?.template;
  const offered = activeCurrencies(currencies);
  // A currency switched off since is no longer offered: the dialog opens on dollars.
  const usable = (code: unknown): code is string =>
    typeof code === 'string' && code !== '' && (offered.length === 0 || offered.some((c) => c.code === code));
  const code = template && usable(template.currencyCode) ? template.currencyCode : 'USD';
  const rate = template?.exchangeRate;
  const rateText = code !== 'USD' && typeof rate === 'number' && Number.isFinite(rate) && rate > 0 ? String(rate) : '';
  return { startDate, currencyCode: code, rateText };
}

function activeCurrencies(currencies: readonly Currency[]): readonly Currency[] {
  return currencies.filter((currency) => currency.active === true || currency.active === 1);
}

/**
 * A typed amount of major units and its rate: precision of the active currency
 * with that code, else 2 for USD and 0 for others; the rate is 1 for USD, else
 * the typed rate, else the currency's own (none when neither is known, and the
 * form refuses). null unless the amount is above 0.
 */
export function moneyEntry(
  amountText: string,
  currencyCode: string,
  rateText: string,
  currencies: readonly Currency[],
): { amountMinor: number; exchangeRate?: number } | null {
  const currency = activeCurrencies(currencies).find((item) => item.code === currencyCode);
  const precision = currency?.precision ?? (currencyCode === 'USD' ? 2 : 0);
  const amountMinor = parseAmountMinor(amountText, precision);
  if (amountMinor === null) return null;
  const typed = rateText.trim() !== '' ? Number(rateText) : undefined;
  const exchangeRate = rateInForce(currencyCode, typed, activeCurrencies(currencies));
  return exchangeRate !== undefined ? { amountMinor, exchangeRate } : { amountMinor };
}

function withoutEmpty(record: Record<string, unknown>, keys: readonly string[]): Record<string, unknown> {
  for (const key of keys) if (record[key] === '') delete record[key];
  return record;
}

/** The subscription, its first cycle and, when billed, the first cycle's obligation, to be saved together. */
export function activationChanges(form: ActivationForm, currencies: readonly Currency[], today: string, now: string): EntityChange[] {
  const serviceId = newId(ID_PREFIX.customerService);
  const cycleId = newId(ID_PREFIX.serviceCycle);
  const service = withoutEmpty(
    {
      id: serviceId,
      customerId: form.customerId,
      serviceDefinitionId: form.definitionId,
      title: form.title,
      description: form.description,
      orderDate: today,
      startDate: form.startDate,
      endDate: form.endDate,
      status: 'active',
      renewalStatus: 'pending',
      renewable: true,
      assignedEmployeeName: form.employee,
      customFieldValues: form.values,
      createdAt: now,
      updatedAt: now,
    },
    ['description', 'endDate', 'assignedEmployeeName'],
  );
  const cycle = {
    id: cycleId,
    customerServiceId: serviceId,
    cycleNumber: 1,
    startDate: form.startDate,
    endDate: form.endDate,
    status: 'active',
    renewalDecision: 'pending',
    createdAt: now,
  };
  const changes: EntityChange[] = [
    { kind: 'create', collection: 'customerServices', record: service, notes: `اشتراك العميل في خدمة: ${form.title}` },
    { kind: 'create', collection: 'serviceCycles', record: cycle, notes: 'تهيئة الدورة الأولى للخدمة' },
  ];
  const money = form.bill ? moneyEntry(form.amountText, form.currencyCode, form.rateText, currencies) : null;
  if (money) {
    const obligation = obligationRecord({
      customerId: form.customerId,
      customerServiceId: serviceId,
      serviceCycleId: cycleId,
      type: 'setup',
      description: `تكلفة الدورة الأولى لخدمة: ${form.title}`,
      money,
      currencyCode: form.currencyCode,
      issueDate: form.startDate,
      dueDate: form.dueDate || form.startDate,
      now,
    });
    changes.push({
      kind: 'create',
      collection: 'financialObligations',
      record: obligation,
      notes: `إنشاء المطالبة المالية للدورة الأولى بقيمة ${form.amountText} ${form.currencyCode}`,
    });
  }
  return changes;
}

/** A new pending obligation of a subscription's cycle. */
function obligationRecord(fields: {
  customerId: string;
  customerServiceId: string;
  serviceCycleId: string;
  type: 'setup' | 'recurring';
  description: string;
  money: { amountMinor: number; exchangeRate?: number };
  currencyCode: string;
  issueDate: string;
  dueDate: string;
  now: string;
}): Record<string, unknown> {
  const { money, now, ...rest } = fields;
  return {
    id: newId(ID_PREFIX.obligation),
    customerId: rest.customerId,
    customerServiceId: rest.customerServiceId,
    serviceCycleId: rest.serviceCycleId,
    type: rest.type,
    description: rest.description,
    amountMinor: money.amountMinor,
    currencyCode: rest.currencyCode,
    ...(money.exchangeRate !== undefined ? { exchangeRate: money.exchangeRate } : {}),
    issueDate: rest.issueDate,
    dueDate: rest.dueDate,
    status: 'pending',
    createdAt: now,
    updatedAt: now,
  };
}

/** The subscription's cycles, in store order. */
export function cyclesOf(serviceId: string, cycles: readonly ServiceCycle[]): ServiceCycle[] {
  return cycles.filter((cycle) => cycle.customerServiceId === serviceId);
}

/** The next cycle's number: the count plus 1, or one past the highest when that number is taken. */
export function nextCycleNumber(cycles: readonly ServiceCycle[]): number {
  const numbers = cycles.map((cycle) => Number(cycle.cycleNumber)).filter(Number.isFinite);
  const candidate = cycles.length + 1;
  return numbers.includes(candidate) ? Math.max(...numbers) + 1 : candidate;
}

/** Completes the running cycles, opens and bills the next one and renews the subscription, to be saved together. */
export function renewalChanges(
  service: CustomerService,
  allCycles: readonly ServiceCycle[],
  form: RenewalForm,
  currencies: readonly Currency[],
  now: string,
  today: string = now.slice(0, 10),
): { number: number; changes: EntityChange[] } {
  const cycles = cyclesOf(service.id, allCycles);
  const number = nextCycleNumber(cycles);
  const money = moneyEntry(form.costText, form.currencyCode, form.rateText, currencies);
  if (!money) throw new Error('الرجاء إدخال كلفة تجديد دورة الخدمة الجديدة.');
  const changes: EntityChange[] = cycles
    .filter((cycle) => cycle.status === 'active')
    .map((cycle) => ({ kind: 'update', collection: 'serviceCycles', id: cycle.id, patch: { status: 'completed' }, notes: 'إنهاء الدورة السابقة آلياً للتجديد' }));
  const cycleId = newId(ID_PREFIX.serviceCycle);
  const previous = cycles[cycles.length - 1];
  const cycle = withoutEmpty(
    {
      id: cycleId,
      customerServiceId: service.id,
      cycleNumber: number,
      startDate: form.startDate,
      endDate: form.endDate,
      status: 'active',
      renewalDecision: 'approved',
      previousCycleId: previous?.id ?? '',
      notes: form.notes,
      createdAt: now,
    },
    ['previousCycleId', 'notes'],
  );
  changes.push({ kind: 'create', collection: 'serviceCycles', record: cycle, notes: `توليد دورة التجديد رقم ${number}` });
  changes.push({
    kind: 'create',
    collection: 'financialObligations',
    record: obligationRecord({
      customerId: service.customerId,
      customerServiceId: service.id,
      serviceCycleId: cycleId,
      type: 'recurring',
      description: `تكلفة التجديد الدوري - الدورة رقم ${number} لخدمة: ${service.title}`,
      money,
      currencyCode: form.currencyCode,
      issueDate: form.startDate,
      dueDate: form.dueDate || form.startDate,
      now,
    }),
    notes: `إنشاء مطالبة التجديد للدورة رقم ${number} بقيمة ${form.costText} ${form.currencyCode}`,
  });
  changes.push({
    kind: 'update',
    collection: 'customerServices',
    id: service.id,
    patch: {
      status: 'active',
      startDate: form.startDate,
      endDate: form.endDate,
      renewalStatus: 'renewed',
      ...(resumesBilling(service.status) ? { reactivationDate: today } : {}),
      updatedAt: now,
    },
    notes: 'تحديث حالة وتواريخ الخدمة الفعالة للتجديد الناجح',
  });
  return { number, changes };
}

/** The status a suspend/reactivate press sets: suspended from active, active from anything else. */
/** The list's status chip, in Arabic for every status a subscription can hold. */
export function subscriptionStatusLabel(status: unknown): string {
  switch (status) {
    case 'active':
      return 'نشط';
    case 'expired':
      return 'منتهي الصلاحية';
    case 'suspended':
      return 'معلق';
    case 'in_progress':
      return 'قيد التنفيذ';
    default:
      return String(status ?? '');
  }
}

export function toggledStatus(status: unknown): 'active' | 'suspended' {
  return status === 'active' ? 'suspended' : 'active';
}

/** Statuses the periodic run does not bill: becoming active from them starts billing again. */
function resumesBilling(status: unknown): boolean {
  return status === 'suspended' || status === 'expired';
}

/**
 * What a suspend/reactivate press writes. Making a suspended (or expired)
 * subscription active again records the day, so the periods that began
 * while it was stopped are never billed.
 */
export function statusTogglePatch(service: Pick<CustomerService, 'status'>, today: string): { status: 'active' | 'suspended'; reactivationDate?: string } {
  const status = toggledStatus(service.status);
  return status === 'active' && resumesBilling(service.status) ? { status, reactivationDate: today } : { status };
}

/** Why a subscription cannot be deleted, or "" when neither obligations nor cycles refer to it. */
export function subscriptionDeletionRefusal(
  service: CustomerService,
  obligations: readonly FinancialObligation[],
  cycles: readonly ServiceCycle[],
): string {
  const bills = obligations.filter((item) => item.customerServiceId === service.id).length;
  const runs = cycles.filter((item) => item.customerServiceId === service.id).length;
  const links = [bills > 0 ? `${bills} فاتورة/مستحق مالي` : '', runs > 0 ? `${runs} دورة تنفيذ` : ''].filter(Boolean);
  if (links.length === 0) return '';
  return `لا يمكن حذف الاشتراك نهائياً — مرتبط بـ ${links.join('، ')}. يمكنك تعليق الاشتراك بدلاً من حذفه للحفاظ على السجل المالي.`;
}

export function subscriptionMatches(service: CustomerService, search: string, customerName: string | undefined): boolean {
  const needle = search.toLowerCase();
  return [service.title, customerName, service.assignedEmployeeName].some((text) => typeof text === 'string' && text.toLowerCase().includes(needle));
}

const searchTexts = new WeakMap<CustomerService, { name: string | undefined; texts: string[] }>();

/** Rows drawn at once in the subscriptions list. */
export const SUBSCRIPTIONS_PAGE_SIZE = 50;

/**
 * The subscriptions that `subscriptionMatches` the search, in list order. The
 * lower-cased texts searched are made once per list, not on every keystroke.
 */
export function subscriptionRows(
  services: readonly CustomerService[],
  customers: readonly Pick<Customer, 'id' | 'name'>[],
  search: string,
): readonly CustomerService[] {
  const texts = keptWith(services, 'subscription-search', [customers], () => {
    const names = indexBy(customers, 'id');
    // Rows of the store's lists are never changed in place: after a change, only new rows are lower-cased again.
    const rowsKept = isUnchanging(services);
    return services.map((service) => {
      const name = names.get(service.customerId)?.name;
      const held = rowsKept ? searchTexts.get(service) : undefined;
      if (held && held.name === name) return held.texts;
      const texts = [service.title, name, service.assignedEmployeeName]
        .filter((text): text is string => typeof text === 'string')
        .map((text) => text.toLowerCase());
      if (rowsKept) searchTexts.set(service, { name, texts });
      return texts;
    });
  });
  const needle = search.toLowerCase();
  return services.filter((_, i) => texts[i]!.some((text) => text.includes(needle)));
}
