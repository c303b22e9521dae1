// Filling message templates. All placeholders are replaced in one pass, so a
// value that itself looks like a placeholder (a customer named "{{mobile}}")
// is put in as typed. A placeholder the renderer does not know is left out, so
// no raw "{{…}}" ever reaches a customer; the caller is told which it left out.
import type { Currency, Customer, CustomerService, FinancialObligation, PaymentReceived, ServiceDefinition, Task } from '../types';
import { formatAmountInSyp } from './conversion';
import { formatDate } from './dates';
import { formatMoney } from './money';

export interface TemplateContext {
  customer: Pick<Customer, 'name'> & Partial<Pick<Customer, 'companyName' | 'mobile' | 'customerCode'>>;
  service?: Partial<Pick<CustomerService, 'title' | 'startDate' | 'endDate'>> | null;
  serviceDef?: Partial<Pick<ServiceDefinition, 'name'>> | null;
  obligation?: Pick<FinancialObligation, 'amountMinor' | 'currencyCode'> &
    Partial<Pick<FinancialObligation, 'issueDate' | 'dueDate' | 'exchangeRate' | 'type'>> | null;
  payment?: Partial<Pick<PaymentReceived, 'id' | 'paymentDate' | 'referenceNumber' | 'amountMinor' | 'currencyCode'>> | null;
  task?: Partial<Pick<Task, 'title' | 'description' | 'dueDate'>> | null;
  daysRemaining?: number | null;
  currencies?: readonly Currency[] | null;
  totalPaid?: string | number | null;
  remainingBalance?: string | number | null;
}

export const DEFAULT_COMPANY_NAME = 'نورفكس لابز';
export const DEFAULT_SERVICE_NAME = 'الخدمة';

/** The kinds of obligation as the customer profile names them. */
export const OBLIGATION_TYPE_LABELS: Readonly<Record<string, string>> = {
  setup: 'رسوم تأسيس ومجهود لمرة واحدة',
  recurring: 'اشتراك متكرر ودوري',
  installment: 'دفعة تقسيط مجدولة',
  variable: 'كلفة متغيرة وحملات',
  fixed: 'قيمة ثابتة',
};

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

/** The amount as the money rules write it, without the symbol: the currency follows in its own placeholder. */
function amountText(amountMinor: unknown, code: unknown, currencies: readonly Currency[] | null | undefined): string {
  if (typeof amountMinor !== 'number' || typeof code !== 'string') return '';
  const written = formatMoney(amountMinor, code, currencies);
  return written.slice(0, written.lastIndexOf(' '));
}

const PLACEHOLDERS: Record<string, (context: TemplateContext) => string> = {
  customerName: (c) => text(c.customer.name),
  companyName: (c) => text(c.customer.companyName) || DEFAULT_COMPANY_NAME,
  customerCode: (c) => text(c.customer.customerCode),
  serviceName: (c) => text(c.service?.title) || text(c.serviceDef?.name) || DEFAULT_SERVICE_NAME,
  startDate: (c) =>
    c.service?.startDate ? formatDate(c.service.startDate) : c.obligation?.issueDate ? formatDate(c.obligation.issueDate) : '',
  endDate: (c) =>
    c.service?.endDate ? formatDate(c.service.endDate) : c.obligation?.dueDate ? formatDate(c.obligation.dueDate) : '',
  renewalDate: (c) => formatDate(c.service?.endDate),
  dueDate: (c) => formatDate(c.obligation?.dueDate || c.task?.dueDate),
  daysRemaining: (c) => (typeof c.daysRemaining === 'number' ? String(c.daysRemaining) : ''),
  amountDue: (c) =>
    c.obligation
      ? formatAmountInSyp(c.obligation.amountMinor, c.obligation.currencyCode, c.currencies ?? [], c.obligation.exchangeRate)
      : '',
  amount: (c) =>
    c.obligation
      ? amountText(c.obligation.amountMinor, c.obligation.currencyCode, c.currencies)
      : amountText(c.payment?.amountMinor, c.payment?.currencyCode, c.currencies),
  currency: (c) => text(c.obligation?.currencyCode ?? c.payment?.currencyCode),
  obligationType: (c) => (c.obligation?.type ? (OBLIGATION_TYPE_LABELS[String(c.obligation.type)] ?? '') : ''),
  paymentId: (c) => text(c.payment?.id),
  paymentDate: (c) => formatDate(c.payment?.paymentDate),
  reference: (c) => text(c.payment?.referenceNumber),
  taskTitle: (c) => text(c.task?.title),
  description: (c) => text(c.task?.description),
  totalPaid: (c) => text(c.totalPaid),
  remainingBalance: (c) => text(c.remainingBalance),
  mobile: (c) => text(c.customer.mobile),
};

/** The names `renderTemplate` fills. */
export const KNOWN_PLACEHOLDERS: readonly string[] = Object.keys(PLACEHOLDERS);

const PLACEHOLDER_PATTERN = /\{\{([^{}]*)\}\}/g;

export interface RenderedTemplate {
  text: string;
  /** The placeholders left out because the renderer does not know them, each once. */
  unknown: string[];
}

/** The template filled for the context, and what it had to leave out. */
export function fillTemplate(template: string, context: TemplateContext): RenderedTemplate {
  const unknown: string[] = [];
  const filled = String(template ?? '').replace(PLACEHOLDER_PATTERN, (_match, inner: string) => {
    const name = inner.trim();
    const value = Object.hasOwn(PLACEHOLDERS, name) ? PLACEHOLDERS[name]! : undefined;
    if (value) return value(context);
    if (!unknown.includes(inner)) unknown.push(inner);
    return '';
  });
  return { text: filled, unknown };
}

/** The template with every placeholder filled; unknown ones are left out. */
export function renderTemplate(template: string, context: TemplateContext): string {
  return fillTemplate(template, context).text;
}
