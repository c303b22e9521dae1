// The customer form: its fifteen fields, the schema that checks them, and
// the record a new customer or an edit writes.
import { z } from 'zod';
import { randomCustomerCode } from '../data/ids';
import type { Customer } from '../data/types';

export const customerFormSchema = z.object({
  customerType: z.enum(['individual', 'company']),
  name: z.string().min(3, 'الاسم يجب أن يكون 3 حروف على الأقل'),
  companyName: z.string().optional(),
  contactPerson: z.string().optional(),
  mobile: z.string().min(7, 'رقم الموبايل إجباري وصحيح'),
  whatsappNumber: z.string().optional(),
  email: z.union([z.literal(''), z.email('البريد الإلكتروني المدخل غير صحيح')]).optional(),
  secondaryPhone: z.string().optional(),
  country: z.string().optional(),
  city: z.string().optional(),
  address: z.string().optional(),
  website: z.string().optional(),
  preferredContactChannel: z.enum(['whatsapp', 'email', 'phone', 'other']),
  customerSource: z.string().optional(),
  notes: z.string().optional(),
});

export type CustomerForm = {
  customerType: 'individual' | 'company';
  name: string;
  companyName: string;
  contactPerson: string;
  mobile: string;
  whatsappNumber: string;
  email: string;
  secondaryPhone: string;
  country: string;
  city: string;
  address: string;
  website: string;
  preferredContactChannel: 'whatsapp' | 'email' | 'phone' | 'other';
  customerSource: string;
  notes: string;
};

export const EMPTY_CUSTOMER_FORM: CustomerForm = {
  customerType: 'company',
  name: '',
  companyName: '',
  contactPerson: '',
  mobile: '',
  whatsappNumber: '',
  email: '',
  secondaryPhone: '',
  country: 'سوريا',
  city: 'دمشق',
  address: '',
  website: '',
  preferredContactChannel: 'whatsapp',
  customerSource: '',
  notes: '',
};

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** The form filled from a stored row; older rows may lack any field. */
export function formFromCustomer(customer: Partial<Customer>): CustomerForm {
  return {
    customerType: customer.customerType === 'individual' ? 'individual' : 'company',
    name: text(customer.name),
    companyName: text(customer.companyName),
    contactPerson: text(customer.contactPerson),
    mobile: text(customer.mobile),
    whatsappNumber: text(customer.whatsappNumber),
    email: text(customer.email),
    secondaryPhone: text(customer.secondaryPhone),
    country: text(customer.country) || 'سوريا',
    city: text(customer.city) || 'دمشق',
    address: text(customer.address),
    website: text(customer.website),
    preferredContactChannel: (['whatsapp', 'email', 'phone', 'other'] as const).find((c) => c === customer.preferredContactChannel) ?? 'whatsapp',
    customerSource: text(customer.customerSource),
    notes: text(customer.notes),
  };
}

/** The messages of every failed rule, in field order, joined by the Arabic comma; empty when valid. */
export function validateCustomerForm(form: CustomerForm): string {
  const result = customerFormSchema.safeParse(form);
  if (result.success) return '';
  const order = Object.keys(customerFormSchema.shape);
  return [...result.error.issues]
    .sort((a, b) => order.indexOf(String(a.path[0])) - order.indexOf(String(b.path[0])))
    .map((issue) => issue.message)
    .join('، ');
}

/** The first failed rule's message beside each field. */
export function customerFormProblems(form: CustomerForm): Partial<Record<keyof CustomerForm, string>> {
  const result = customerFormSchema.safeParse(form);
  const problems: Partial<Record<keyof CustomerForm, string>> = {};
  if (result.success) return problems;
  for (const issue of result.error.issues) {
    const key = String(issue.path[0]) as keyof CustomerForm;
    problems[key] ??= issue.message;
  }
  return problems;
}

/**
 * A customer code no customer has yet: random draws first, then the first free
 * three-digit code, then one from the clock when all 900 are taken.
 */
export function newCustomerCode(customers: readonly Pick<Customer, 'customerCode'>[], draw: () => string = randomCustomerCode): string {
  const taken = new Set(customers.map((c) => c.customerCode));
  for (let attempt = 0; attempt < 50; attempt++) {
    const code = draw();
    if (!taken.has(code)) return code;
  }
  for (let n = 100; n <= 999; n++) if (!taken.has(`CUST-${n}`)) return `CUST-${n}`;
  for (let n = Date.now(); ; n++) if (!taken.has(`CUST-${n}`)) return `CUST-${n}`;
}
