// Filling message templates. All placeholders are replaced in one pass, so a
// value that itself looks like a placeholder (a customer named "{{mobile}}")
// is put in as typed.
import type { Currency, Customer, CustomerService, FinancialObligation, ServiceDefinition } from '../types';
import { formatAmountInSyp } from './conversion';
import { formatDate } from './dates';

export interface TemplateContext {
  customer: Pick<Customer, 'name'> & Partial<Pick<Customer, 'companyName' | 'mobile'>>;
  service?: Partial<Pick<CustomerService, 'title' | 'startDate' | 'endDate'>> | null;
  serviceDef?: Partial<Pick<ServiceDefinition, 'name'>> | null;
  obligation?: Pick<FinancialObligation, 'amountMinor' | 'currencyCode'> &
    Partial<Pick<FinancialObligation, 'issueDate' | 'dueDate' | 'exchangeRate'>> | null;
  daysRemaining?: number | null;
  currencies?: readonly Currency[] | null;
  totalPaid?: string | number | null;
  remainingBalance?: string | number | null;
}

export const DEFAULT_COMPANY_NAME = 'نورفكس لابز';
export const DEFAULT_SERVICE_NAME = 'الخدمة';

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

const PLACEHOLDERS: Record<string, (context: TemplateContext) => string> = {
  customerName: (c) => text(c.customer.name),
  companyName: (c) => text(c.customer.companyName) || DEFAULT_COMPANY_NAME,
  serviceName: (c) => text(c.service?.title) || text(c.serviceDef?.name) || DEFAULT_SERVICE_NAME,
  startDate: (c) =>
    c.service?.startDate ? formatDate(c.service.startDate) : c.obligation?.issueDate ? formatDate(c.obligation.issueDate) : '',
  endDate: (c) =>
    c.service?.endDate ? formatDate(c.service.endDate) : c.obligation?.dueDate ? formatDate(c.obligation.dueDate) : '',
  daysRemaining: (c) => (typeof c.daysRemaining === 'number' ? String(c.daysRemaining) : ''),
  amountDue: (c) =>
    c.obligation
      ? formatAmountInSyp(c.obligation.amountMinor, c.obligation.currencyCode, c.currencies ?? [], c.obligation.exchangeRate)
      : '',
  currency: (c) => text(c.obligation?.currencyCode),
  totalPaid: (c) => text(c.totalPaid),
  remainingBalance: (c) => text(c.remainingBalance),
  mobile: (c) => text(c.customer.mobile),
};

const PLACEHOLDER_PATTERN = new RegExp(`\\{\\{(${Object.keys(PLACEHOLDERS).join('|')})\\}\\}`, 'g');

/** The template with every known placeholder filled; other "{{…}}" text stays. */
export function renderTemplate(template: string, context: TemplateContext): string {
  return String(template ?? '').replace(PLACEHOLDER_PATTERN, (_match, name: string) => PLACEHOLDERS[name]!(context));
}
