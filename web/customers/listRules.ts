// Which customers a list page shows, and the texts built from link counts.
import type { CustomerLinkCounts } from '../data/store/appContext';
import { isUnchanging, kept } from '../data/rules/indexes';
import type { Customer } from '../data/types';

export const PAGE_SIZE = 100;
export type ListTab = 'active' | 'archived';

const lower = (value: unknown) => (typeof value === 'string' ? value.toLowerCase() : '');

const searchTexts = new WeakMap<Customer, string[]>();

/** The customers of a tab matching the search (lower-cased, not trimmed), in store order. */
export function filterCustomers(customers: readonly Customer[], tab: ListTab, search: string): Customer[] {
  const needle = search.toLowerCase();
  // The lower-cased texts are made once per list, not on every keystroke.
  const rowsKept = isUnchanging(customers);
  const texts = kept(customers, 'customer-search', () =>
    // Rows of the store's list are never changed in place: after a change, only new rows are lower-cased again.
    customers.map((customer) => {
      let held = rowsKept ? searchTexts.get(customer) : undefined;
      if (!held) {
        held = [lower(customer.name), lower(customer.customerCode), typeof customer.mobile === 'string' ? customer.mobile : '', lower(customer.email)];
        if (rowsKept) searchTexts.set(customer, held);
      }
      return held;
    }),
  );
  return customers.filter((customer, i) => {
    if ((customer.status === 'archived') !== (tab === 'archived')) return false;
    if (!needle) return true;
    return texts[i]!.some((text) => text.includes(needle));
  });
}

export const TEXT_NO_MATCH = 'لا توجد سجلات عملاء متوافقة مع شروط الفلترة الحالية.';
export const TEXT_NO_CUSTOMERS = 'لا يوجد أي عميل مسجل بعد. أضف أول عميل بزر «إضافة عميل جديد» أو استورد جهاتك.';
export const TEXT_NO_ARCHIVED = 'لا يوجد أي عميل مؤرشف.';

/** What a list with nothing to show says: only a search that leaves nothing is a filter's doing. */
export function emptyListText(tab: ListTab, customersInTab: number): string {
  if (customersInTab > 0) return TEXT_NO_MATCH;
  return tab === 'archived' ? TEXT_NO_ARCHIVED : TEXT_NO_CUSTOMERS;
}

export interface PageWindow {
  page: number;
  pages: number;
  first: number;
  last: number;
}

/** The page shown (capped at the number of pages) and the 1-based range of matches on it. */
export function pageWindow(count: number, requested: number, size = PAGE_SIZE): PageWindow {
  const pages = Math.max(1, Math.ceil(count / size));
  const page = Math.min(Math.max(1, requested), pages);
  return { page, pages, first: (page - 1) * size + 1, last: Math.min(page * size, count) };
}

const LINK_WORDS: [keyof CustomerLinkCounts, string][] = [
  ['services', 'خدمة/عقد'],
  ['obligations', 'مستحق مالي'],
  ['payments', 'دفعة مقبوضة'],
  ['tasks', 'مهمة'],
  ['logs', 'سجل تواصل'],
  ['payables', 'مستحق شركة'],
];

/** "2 خدمة/عقد، 1 مستحق مالي" for the counts above 0. */
export function linkText(counts: CustomerLinkCounts): string {
  return LINK_WORDS.filter(([key]) => counts[key] > 0)
    .map(([key, word]) => `${counts[key]} ${word}`)
    .join('، ');
}

/** Customers of both tabs that no row refers to; none before any counts have arrived. */
export function unlinkedCustomers(customers: readonly Customer[], counts: Map<string, CustomerLinkCounts> | null): Customer[] {
  if (!counts) return [];
  return customers.filter((customer) => !counts.has(customer.id));
}
