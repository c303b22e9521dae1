import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { computeCustomerBalances } from '../rules/balances';
import { generateNotifications } from '../rules/notifications';
import type { StorageAdapter } from '../storage/adapter';
import { IndexedDbStorageAdapter } from '../storage/indexedDbAdapter';
import { TABLE_COLUMNS, tableOf } from '../storage/schema';
import type { CollectionName } from '../types';
import {
  DEMO_MARKER,
  DEMO_SEED_DATA,
  DEMO_SEED_ORDER,
  SEED_AUDIT_LABEL,
  SEED_AUDIT_NOTE,
  buildDemoSeedData,
  seedDemoData,
} from './seed';

// The database's NOT NULL columns that have no default: a row without them is refused.
const REQUIRED_COLUMNS: Partial<Record<CollectionName, string[]>> = {
  customers: ['id', 'customerCode', 'name', 'mobile', 'createdAt', 'updatedAt'],
  serviceCategories: ['id', 'name', 'createdAt'],
  serviceDefinitions: ['id', 'code', 'name', 'categoryId', 'createdAt', 'updatedAt'],
  customerServices: ['id', 'customerId', 'serviceDefinitionId', 'title', 'orderDate', 'startDate', 'createdAt', 'updatedAt'],
  serviceCycles: ['id', 'customerServiceId', 'cycleNumber', 'startDate', 'endDate', 'createdAt'],
  tasks: ['id', 'title', 'customerId', 'startDate', 'dueDate', 'createdAt', 'updatedAt'],
  currencies: ['id', 'code', 'nameArabic', 'nameEnglish', 'symbol'],
  financialObligations: [
    'id', 'customerId', 'type', 'description', 'amountMinor', 'currencyCode', 'issueDate', 'dueDate', 'createdAt', 'updatedAt',
  ],
  paymentsReceived: ['id', 'customerId', 'paymentDate', 'amountMinor', 'currencyCode', 'paymentMethod', 'createdAt'],
  paymentAllocations: ['id', 'paymentId', 'obligationId', 'allocatedAmountMinor'],
  companyPayables: [
    'id', 'payeeName', 'category', 'description', 'amountMinor', 'currencyCode', 'issueDate', 'dueDate', 'createdAt', 'updatedAt',
  ],
  paymentsMade: ['id', 'payableId', 'paymentDate', 'amountMinor', 'currencyCode', 'paymentMethod'],
  notificationRules: ['id', 'entityType', 'eventType', 'daysOffset', 'messageTemplateId'],
  notificationInstances: ['id', 'uniqueKey', 'entityType', 'entityId', 'entityLabel', 'title', 'message', 'dueDate', 'createdAt'],
  messageTemplates: ['id', 'name', 'body', 'createdAt'],
  communicationLogs: ['id', 'customerId', 'channel', 'message', 'communicationDate', 'result', 'createdAt'],
  auditLogs: ['id', 'action', 'entityType', 'entityId', 'entityLabel', 'timestamp'],
};

const EXPECTED_COUNTS = {
  currencies: 2,
  serviceCategories: 5,
  serviceDefinitions: 5,
  customers: 4,
  customerServices: 4,
  serviceCycles: 2,
  tasks: 3,
  financialObligations: 4,
  paymentsReceived: 2,
  paymentAllocations: 2,
  companyPayables: 1,
  paymentsMade: 0,
  notificationRules: 9,
  messageTemplates: 3,
  notificationInstances: 0,
  communicationLogs: 0,
};

const NOW = new Date('2026-03-01T23:30:00.000Z');

let storage: IndexedDbStorageAdapter;
let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  storage = new IndexedDbStorageAdapter({ factory: new IDBFactory() });
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
});

async function counts(adapter: StorageAdapter) {
  const result: Record<string, number> = {};
  for (const name of DEMO_SEED_ORDER) result[name] = (await adapter.getAll(name)).length;
  return result;
}

/** The adapter with some of its operations replaced. */
function withOverrides(base: StorageAdapter, overrides: Partial<StorageAdapter>): StorageAdapter {
  return Object.assign(Object.create(base) as StorageAdapter, overrides);
}

describe('the demonstration records', () => {
  const data = buildDemoSeedData(NOW);

  test.each(DEMO_SEED_ORDER.map((name) => [name]))('%s: only table columns, required ones filled, no empty values', (name) => {
    const columns = new Set<string>(TABLE_COLUMNS[tableOf(name)]);
    for (const record of data[name] as unknown as Record<string, unknown>[]) {
      for (const [key, value] of Object.entries(record)) {
        expect(columns.has(key), `${name}.${key} is a column`).toBe(true);
        expect(value ?? null, `${name}.${key} of ${String(record.id)}`).not.toBeNull();
      }
      for (const column of REQUIRED_COLUMNS[name] ?? []) {
        expect(record[column] ?? null, `${name}.${column} of ${String(record.id)}`).not.toBeNull();
      }
    }
  });

  test('identifiers, codes and relations are the fixed ones', () => {
    expect(data.customers.map((c) => [c.id, c.customerCode, c.customerType, c.preferredContactChannel])).toEqual([
      ['cust-1', 'CUST-101', 'company', 'whatsapp'],
      ['cust-2', 'CUST-102', 'company', 'whatsapp'],
      ['cust-3', 'CUST-103', 'individual', 'phone'],
      ['cust-4', 'CUST-104', 'individual', 'whatsapp'],
    ]);
    expect(data.serviceDefinitions.map((d) => [d.id, d.code, d.categoryId, d.defaultDurationValue, d.defaultDurationUnit])).toEqual([
      ['def-cloud-hosting', 'SRV-HOST', 'cat-hosting', 1, 'year'],
      ['def-domain-reg', 'SRV-DOM', 'cat-domains', 1, 'year'],
      ['def-web-dev', 'SRV-WEBDEV', 'cat-dev', 45, 'day'],
      ['def-ad-campaign', 'SRV-CAMP', 'cat-marketing', 1, 'month'],
      ['def-logo-design', 'SRV-DSG', 'cat-design', 10, 'day'],
    ]);
    expect(data.financialObligations.map((o) => [o.id, o.amountMinor, o.currencyCode, o.status, 'exchangeRate' in o])).toEqual([
      ['ob-host-1', 12000, 'USD', 'paid', false],
      ['ob-dom-1', 1500, 'USD', 'overdue', false],
      ['ob-webdev-setup', 1500000, 'SYP', 'partially_paid', false],
      ['ob-webdev-delivery', 2000000, 'SYP', 'pending', false],
    ]);
    expect(data.paymentAllocations.map((a) => [a.paymentId, a.obligationId, a.allocatedAmountMinor])).toEqual([
      ['pay-host-1', 'ob-host-1', 12000],
      ['pay-webdev-1', 'ob-webdev-setup', 1000000],
    ]);
    expect(data.currencies).toEqual([
      { id: 'USD', code: 'USD', nameArabic: 'دولار أمريكي', nameEnglish: 'US Dollar', symbol: '$', precision: 2, active: true, isDefault: true },
      { id: 'SYP', code: 'SYP', nameArabic: 'ليرة سورية', nameEnglish: 'Syrian Pound', symbol: 'ل.س', precision: 0, active: true, isDefault: false },
    ]);
  });

  test('every name and title ends with the demonstration marker', () => {
    const named = [...data.serviceCategories, ...data.serviceDefinitions, ...data.customers, ...data.messageTemplates];
    const titled = [...data.customerServices, ...data.tasks];
    for (const record of named) expect(record.name.endsWith(DEMO_MARKER)).toBe(true);
    for (const record of titled) expect(record.title.endsWith(DEMO_MARKER)).toBe(true);
  });

  // 23:30 UTC on 1 March: the offsets count UTC calendar days from that date.
  test.each([
    ['customerServices', 'cs-hosting-1', 'startDate', '2025-03-26'],
    ['customerServices', 'cs-hosting-1', 'endDate', '2026-03-26'],
    ['customerServices', 'cs-domain-1', 'endDate', '2026-02-28'],
    ['customerServices', 'cs-campaign-1', 'orderDate', '2026-03-01'],
    ['tasks', 'task-1', 'completedAt', '2025-03-30'],
    ['financialObligations', 'ob-webdev-setup', 'dueDate', '2026-02-17'],
    ['paymentsReceived', 'pay-host-1', 'paymentDate', '2025-03-31'],
    ['companyPayables', 'cp-server-1', 'dueDate', '2026-03-06'],
  ] as const)('%s %s has %s %s', (collection, id, field, date) => {
    const record = (data[collection] as unknown as Record<string, unknown>[]).find((r) => r.id === id);
    expect(record?.[field]).toBe(date);
  });

  test('templates keep their exact line breaks and every seeded timestamp is the seed moment', () => {
    const template = data.messageTemplates.find((t) => t.id === 'tmpl-payment-confirm')!;
    expect(template.body.split('\n')).toEqual([
      'المحترم {{customerName}}،',
      '',
      'نشكركم على ثقتكم الغالية. تم استلام وتوثيق الدفعة المالية بنجاح بقيمة {{amountDue}}.',
      '',
      'تم تخصيص المبلغ للحساب الخاص بكم.',
      '',
      'نورفكس لابز',
    ]);
    for (const name of DEMO_SEED_ORDER) {
      for (const record of data[name] as unknown as Record<string, unknown>[]) {
        if ('createdAt' in record) expect(record.createdAt).toBe(NOW.toISOString());
        if ('updatedAt' in record) expect(record.updatedAt).toBe(NOW.toISOString());
      }
    }
  });

  test('DEMO_SEED_DATA holds the same set of records', () => {
    const ids = (d: typeof data) => DEMO_SEED_ORDER.map((name) => (d[name] as { id: string }[]).map((r) => r.id));
    expect(ids(DEMO_SEED_DATA)).toEqual(ids(data));
  });
});

describe('seedDemoData', () => {
  test('in the browser it fills every empty collection and writes one audit row', async () => {
    await seedDemoData(storage, { inDesktopHost: false, now: NOW });
    expect(await counts(storage)).toEqual({ ...EXPECTED_COUNTS, auditLogs: 1 });
    expect(await storage.getAll('auditLogs')).toEqual([
      {
        id: `audit-seed-${NOW.getTime()}`,
        action: 'restore',
        entityType: 'database',
        entityId: 'seed',
        entityLabel: SEED_AUDIT_LABEL,
        newData: JSON.stringify({ seededAt: NOW.toISOString() }),
        timestamp: NOW.toISOString(),
        notes: SEED_AUDIT_NOTE,
      },
    ]);
    expect(warn).not.toHaveBeenCalled();
  });

  test('inside the desktop host it leaves currencies, rules and templates to the database', async () => {
    await seedDemoData(storage, { inDesktopHost: true, now: NOW });
    expect(await counts(storage)).toEqual({
      ...EXPECTED_COUNTS,
      currencies: 0,
      notificationRules: 0,
      messageTemplates: 0,
      auditLogs: 1,
    });
  });

  test('a collection that already holds a row is not touched, while the others are seeded', async () => {
    await storage.create('customers', { id: 'cust-1', name: 'عميل حقيقي' });
    await storage.create('notificationRules', { id: 'rule-own', daysOffset: 5 });
    await seedDemoData(storage, { inDesktopHost: false, now: NOW });
    await expect(storage.getAll('customers')).resolves.toEqual([{ id: 'cust-1', name: 'عميل حقيقي' }]);
    await expect(storage.getAll('notificationRules')).resolves.toEqual([{ id: 'rule-own', daysOffset: 5 }]);
    expect((await storage.getAll('customerServices')).length).toBe(4);
  });

  test('a collection that cannot be read is left alone, never overwritten as if empty', async () => {
    await storage.create('tasks', { id: 'task-1', title: 'مهمة المستخدم' });
    const adapter = withOverrides(storage, {
      getAll: ((name: CollectionName) =>
        name === 'tasks' ? Promise.reject('database is locked') : storage.getAll(name)) as StorageAdapter['getAll'],
    });
    await seedDemoData(adapter, { inDesktopHost: false, now: NOW });
    await expect(storage.getAll('tasks')).resolves.toEqual([{ id: 'task-1', title: 'مهمة المستخدم' }]);
    expect((await storage.getAll('customers')).length).toBe(4);
    expect(warn).toHaveBeenCalledWith('seedDemoData: تعذر بذر سجل في tasks', expect.any(String), 'database is locked');
  });

  test('a record that cannot be written is logged and the next one is tried', async () => {
    const adapter = withOverrides(storage, {
      create: ((name: CollectionName, record: Record<string, unknown>) =>
        record.id === 'cust-2' ? Promise.reject('NOT NULL constraint failed: customers.mobile') : storage.create(name, record)) as StorageAdapter['create'],
    });
    await seedDemoData(adapter, { inDesktopHost: false, now: NOW });
    expect((await storage.getAll('customers')).map((c) => c.id)).toEqual(['cust-1', 'cust-3', 'cust-4']);
    expect(warn).toHaveBeenCalledWith(
      'seedDemoData: تعذر بذر سجل في customers',
      'cust-2',
      'NOT NULL constraint failed: customers.mobile',
    );
    expect((await storage.getAll('auditLogs')).length).toBe(1);
  });

  test('it fails only when the audit row cannot be written', async () => {
    const adapter = withOverrides(storage, {
      create: ((name: CollectionName, record: Record<string, unknown>) =>
        name === 'auditLogs' ? Promise.reject('disk full') : storage.create(name, record)) as StorageAdapter['create'],
    });
    await expect(seedDemoData(adapter, { inDesktopHost: false, now: NOW })).rejects.toBe('disk full');
    expect((await storage.getAll('customers')).length).toBe(4);
  });

  test('right after seeding, the scan finds the services near their end and the overdue obligations', async () => {
    await seedDemoData(storage, { inDesktopHost: false });
    const { newNotifications } = generateNotifications(
      await storage.getAll('customers'),
      await storage.getAll('customerServices'),
      await storage.getAll('serviceDefinitions'),
      await storage.getAll('financialObligations'),
      await storage.getAll('notificationRules'),
      [],
      await storage.getAll('messageTemplates'),
      await storage.getAll('currencies'),
    );
    // The browser storage answers records in key order.
    expect(newNotifications.map((n) => [n.entityId, n.priority])).toEqual([
      ['cs-campaign-1', 'normal'],
      ['cs-domain-1', 'urgent'],
      ['cs-hosting-1', 'normal'],
      ['ob-dom-1', 'urgent'],
      ['ob-webdev-setup', 'urgent'],
    ]);
  });

  test('the balance of cust-3 in SYP: 3,500,000 owed, 1,000,000 paid, 500,000 of it overdue', async () => {
    await seedDemoData(storage, { inDesktopHost: false });
    const balances = computeCustomerBalances(
      'cust-3',
      await storage.getAll('financialObligations'),
      await storage.getAll('paymentsReceived'),
      await storage.getAll('paymentAllocations'),
    );
    expect(balances).toEqual([
      expect.objectContaining({
        currencyCode: 'SYP',
        totalObligationsMinor: 3_500_000,
        totalPaidMinor: 1_000_000,
        totalRemainingMinor: 2_500_000,
        totalOverdueMinor: 500_000,
      }),
    ]);
  });
});
