import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { customer, obligation, service } from '../testing/records';
import { settle, storeHarness, type StoreHarness } from '../testing/storeHarness';
import type { DbRow } from '../types';
import { AUDIT_ROWS_KEPT, sortAuditNewestFirst, entityLabelOf } from './appStore';

const NOW = new Date('2025-06-10T12:00:00.000Z');

let consoleError: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function seeded(): StoreHarness {
  return storeHarness({
    customers: [customer('cust-1', { name: 'سامر' }), customer('cust-2', { name: 'ريم', status: 'archived' })],
    financialObligations: [obligation('ob-1', { customerId: 'cust-1' })],
  });
}

/** The audit row as the store wrote it, before any read-back parsing. */
function writtenAudit(h: StoreHarness): DbRow[] {
  return h.adapter.callsOf('create', 'auditLogs').map((call) => call.args[0] as DbRow);
}

describe('each change writes its record, one audit row and reloads', () => {
  test('createEntity: audit create with the record as written', async () => {
    const h = seeded();
    const record = { id: 'cust-3', customerCode: 'CUST-333', name: 'هالة', mobile: '0944', createdAt: NOW.toISOString(), updatedAt: NOW.toISOString() };
    const stored = await h.ops.createEntity('customers', record, 'إضافة عميل جديد: هالة');

    expect(stored).toMatchObject(record);
    const [audit] = writtenAudit(h);
    expect(audit).toEqual({
      id: expect.stringMatching(/^audit-\d+-[0-9a-z]{1,5}$/),
      action: 'create',
      entityType: 'customers',
      entityId: 'cust-3',
      entityLabel: 'هالة',
      previousData: '',
      newData: JSON.stringify(record),
      timestamp: NOW.toISOString(),
      notes: 'إضافة عميل جديد: هالة',
    });
    expect(h.store.getState().customers.map((c) => c.id)).toEqual(['cust-1', 'cust-2', 'cust-3']);
    expect(h.store.getState().auditLogs).toHaveLength(1);
  });

  test('createEntity on currencies with only a code audits under the code and answers the id filled in', async () => {
    const h = seeded();
    const stored = await h.ops.createEntity('currencies', { code: 'EUR', nameArabic: 'يورو', nameEnglish: 'Euro', symbol: '€', precision: 2 });
    expect(stored).toMatchObject({ id: 'EUR', code: 'EUR' });
    expect(writtenAudit(h)[0]).toMatchObject({ entityId: 'EUR', entityLabel: 'EUR', notes: '' });
  });

  test('updateEntity: previous is the full old row, next the full row read back; the label is the old name', async () => {
    const h = seeded();
    const before = h.adapter.rows('customers')[0]!;
    const updated = await h.ops.updateEntity('customers', 'cust-1', { name: 'سامر الحلبي' }, 'تعديل بيانات العميل');

    expect(updated).toEqual({ ...before, name: 'سامر الحلبي' });
    expect(writtenAudit(h)[0]).toMatchObject({
      action: 'update', entityType: 'customers', entityId: 'cust-1', entityLabel: 'سامر',
      previousData: JSON.stringify(before), newData: JSON.stringify(updated), notes: 'تعديل بيانات العميل',
    });
    expect(h.store.getState().customers[0]!.name).toBe('سامر الحلبي');
  });

  test.each([
    ['archiveEntity', 'archive', 'cust-1', 'archived'],
    ['restoreEntity', 'restore', 'cust-2', 'active'],
  ] as const)('%s: the old row twice, the second copy with status %s', async (op, action, id, status) => {
    const h = seeded();
    const before = h.adapter.rows('customers').find((c) => c.id === id)!;
    await h.ops[op]('customers', id, 'ملاحظة');
    expect(writtenAudit(h)[0]).toMatchObject({
      action, entityId: id, entityLabel: before.name,
      previousData: JSON.stringify(before), newData: JSON.stringify({ ...before, status }), notes: 'ملاحظة',
    });
    expect(h.store.getState().customers.find((c) => c.id === id)!.status).toBe(status === 'archived' ? 'archived' : 'active');
  });

  test('deleteEntityPermanently: previous the old row, no next', async () => {
    const h = seeded();
    const before = h.adapter.rows('financialObligations')[0]!;
    await h.ops.deleteEntityPermanently('financialObligations', 'ob-1', 'حذف مستحق');
    expect(writtenAudit(h)[0]).toMatchObject({
      action: 'delete', entityType: 'financialObligations', entityId: 'ob-1', entityLabel: before.description,
      previousData: JSON.stringify(before), newData: '',
    });
    expect(h.store.getState().financialObligations).toEqual([]);
  });

  test('bulkCreateEntities with 40 records: one write, one audit row "إدراج دفعة: 40 سجل"', async () => {
    const h = seeded();
    const records = Array.from({ length: 40 }, (_, i) => customer(`cust-b${i}`));
    expect(await h.ops.bulkCreateEntities('customers', records, 'استيراد دفعة: 40 جهة عبر vCard')).toBe(40);

    expect(h.adapter.callsOf('bulkCreate')).toHaveLength(1);
    expect(h.adapter.callsOf('create', 'customers')).toHaveLength(0);
    const audits = writtenAudit(h);
    expect(audits).toHaveLength(1);
    expect(audits[0]).toMatchObject({
      action: 'create', entityType: 'customers', entityId: `bulk-${NOW.getTime()}`, entityLabel: 'إدراج دفعة: 40 سجل',
      previousData: '', newData: JSON.stringify({ count: 40 }), notes: 'استيراد دفعة: 40 جهة عبر vCard',
    });
    expect(h.store.getState().customers).toHaveLength(42);
  });

  test('bulkDeleteEntitiesPermanently: one audit row naming the ids given; answers the number deleted', async () => {
    const h = seeded();
    const ids = ['cust-1', 'cust-2', 'cust-missing'];
    expect(await h.ops.bulkDeleteEntitiesPermanently('customers', ids, 'حذف جماعي')).toBe(2);
    const audits = writtenAudit(h);
    expect(audits).toHaveLength(1);
    expect(audits[0]).toMatchObject({
      action: 'delete', entityId: `bulk-${NOW.getTime()}`, entityLabel: 'حذف دفعة: 3 سجل',
      previousData: JSON.stringify({ ids }), newData: '',
    });
    expect(h.store.getState().customers).toEqual([]);
  });

  test.each([
    ['bulkCreateEntities', () => [] as never[]],
    ['bulkDeleteEntitiesPermanently', () => [] as string[]],
  ] as const)('%s with an empty list answers 0 and touches nothing', async (op, empty) => {
    const h = seeded();
    expect(await (h.ops[op] as (c: string, l: unknown[]) => Promise<number>)('customers', empty())).toBe(0);
    expect(h.adapter.calls).toEqual([]);
  });
});

describe('a failed change writes no audit row, does not reload and reaches the caller unchanged', () => {
  const cases = [
    ['createEntity', 'create', (h: StoreHarness) => h.ops.createEntity('customers', customer('cust-9'))],
    ['updateEntity', 'update', (h: StoreHarness) => h.ops.updateEntity('customers', 'cust-1', { name: 'x' })],
    ['archiveEntity', 'archive', (h: StoreHarness) => h.ops.archiveEntity('customers', 'cust-1')],
    ['restoreEntity', 'restore', (h: StoreHarness) => h.ops.restoreEntity('customers', 'cust-2')],
    ['deleteEntityPermanently', 'deletePermanently', (h: StoreHarness) => h.ops.deleteEntityPermanently('customers', 'cust-1')],
    ['bulkCreateEntities', 'bulkCreate', (h: StoreHarness) => h.ops.bulkCreateEntities('customers', [customer('cust-9')])],
    ['bulkDeleteEntitiesPermanently', 'bulkDeletePermanently', (h: StoreHarness) => h.ops.bulkDeleteEntitiesPermanently('customers', ['cust-1'])],
  ] as const;

  test.each(cases)('%s', async (_name, op, run) => {
    const h = seeded();
    await h.ops.refreshAllData();
    const listsBefore = h.store.getState();
    const rowsBefore = h.adapter.rows('customers');
    const hostError = 'UNIQUE constraint failed: customers.customerCode | SQL: INSERT OR REPLACE INTO customers';
    h.adapter.failWhen({ op }, hostError);
    h.adapter.calls.length = 0;

    await expect(run(h)).rejects.toBe(hostError);

    expect(h.adapter.callsOf('create', 'auditLogs')).toEqual([]);
    expect(h.adapter.callsOf('getAll')).toEqual([]);
    expect(h.adapter.rows('customers')).toEqual(rowsBefore);
    expect(h.store.getState()).toBe(listsBefore);
    expect(h.toasts).toEqual([]);
  });

  test('updateEntity of a missing record fails before any audit row', async () => {
    const h = seeded();
    await expect(h.ops.updateEntity('customers', 'nobody', { name: 'x' })).rejects.toThrow('Entity with ID "nobody" not found');
    expect(h.adapter.callsOf('create', 'auditLogs')).toEqual([]);
  });
});

describe('audit rows and reloads that fail', () => {
  test('a failed audit row is only logged; the change stands and the store reloads', async () => {
    const h = seeded();
    h.adapter.failWhen({ op: 'create', collection: 'auditLogs' }, new Error('disk full'));
    await h.ops.createEntity('customers', customer('cust-3'));
    expect(h.adapter.rows('customers').map((c) => c.id)).toContain('cust-3');
    expect(h.store.getState().customers.map((c) => c.id)).toContain('cust-3');
    expect(consoleError).toHaveBeenCalledWith('Audit logger failed', expect.any(Error));
  });

  test('logAudit writes empty texts for an absent note, previous and next, and never fails', async () => {
    const h = seeded();
    await h.ops.logAudit('backup_exported', 'database', 'backup', 'تصدير');
    expect(writtenAudit(h)[0]).toMatchObject({ notes: '', previousData: '', newData: '' });
    h.adapter.failWhen({ op: 'create' }, 'no');
    await expect(h.ops.logAudit('create', 'x', 'y', 'z')).resolves.toBeUndefined();
  });

  test('a failed reload keeps the old lists, shows its toast and does not fail the change', async () => {
    const h = seeded();
    await h.ops.refreshAllData();
    const before = h.store.getState().customers;
    h.adapter.failWhen({ op: 'getAll', collection: 'customers' }, 'database is locked');

    await expect(h.ops.createEntity('customers', customer('cust-3'))).resolves.toMatchObject({ id: 'cust-3' });
    expect(h.store.getState().customers).toBe(before);
    expect(h.toasts).toEqual([{ message: 'حدث خطأ أثناء تحميل بيانات قاعدة البيانات المحلية.', type: 'error', duration: undefined }]);
    expect(consoleError).toHaveBeenCalledWith('Failed to load database content', 'database is locked');
  });

  test('an older reload that answers last does not overwrite a newer one', async () => {
    const h = seeded();
    let releaseFirst!: () => void;
    const firstHeld = new Promise<void>((resolve) => (releaseFirst = resolve));
    let held = false;
    h.adapter.gate = (call) => {
      // The customers are read before the hold, so this reload carries the old list.
      if (call.op === 'getAll' && call.collection === 'exchangeRateHistory' && !held) {
        held = true;
        return firstHeld;
      }
    };
    const first = h.ops.refreshAllData();
    await settle();
    await h.ops.createEntity('customers', customer('cust-3'));
    expect(h.store.getState().customers).toHaveLength(3);
    releaseFirst();
    await first;
    expect(h.store.getState().customers).toHaveLength(3);
  });
});

describe('a change re-reads only the list it wrote and the audit rows', () => {
  test.each([
    ['createEntity', (h: StoreHarness) => h.ops.createEntity('financialObligations', obligation('ob-2')), 'financialObligations'],
    ['updateEntity', (h: StoreHarness) => h.ops.updateEntity('customers', 'cust-1', { name: 'x' }), 'customers'],
    ['archiveEntity', (h: StoreHarness) => h.ops.archiveEntity('customers', 'cust-1'), 'customers'],
    ['restoreEntity', (h: StoreHarness) => h.ops.restoreEntity('customers', 'cust-2'), 'customers'],
    ['deleteEntityPermanently', (h: StoreHarness) => h.ops.deleteEntityPermanently('financialObligations', 'ob-1'), 'financialObligations'],
    ['bulkCreateEntities', (h: StoreHarness) => h.ops.bulkCreateEntities('customerServices', [service('cs-9')]), 'customerServices'],
    ['bulkDeleteEntitiesPermanently', (h: StoreHarness) => h.ops.bulkDeleteEntitiesPermanently('customers', ['cust-2']), 'customers'],
  ] as const)('%s', async (_name, run, written) => {
    const h = seeded();
    await h.ops.refreshAllData();
    const before = h.store.getState();
    h.adapter.calls.length = 0;
    await run(h);
    const reads = h.adapter.calls.filter((c) => c.op === 'getAll' || c.op === 'getNewestAuditLogs');
    expect(reads.map((c) => c.collection).sort()).toEqual([written, 'auditLogs'].sort());
    const after = h.store.getState();
    expect(after[written]).toEqual(h.adapter.rows(written));
    // Lists not written keep their identity, so screens and the rules' look-ups keep what they built on them.
    for (const name of ['tasks', 'currencies', 'paymentAllocations'] as const) expect(after[name]).toBe(before[name]);
  });
});

describe('re-reading rows by id where storage says how it orders them', () => {
  function ordered(): StoreHarness {
    const h = seeded();
    // The memory adapter keeps rows in the order first written: a replaced or changed row keeps its place.
    Object.assign(h.adapter, { readOrder: { kind: 'written', wholeAfterCreate: [] } });
    return h;
  }

  test('a change reads back only its row and puts it where a full read would', async () => {
    const h = ordered();
    await h.ops.refreshAllData();
    h.adapter.calls.length = 0;
    await h.ops.createEntity('customers', customer('cust-3'));
    await h.ops.updateEntity('customers', 'cust-1', { name: 'سامر الحلبي' });
    await h.ops.deleteEntityPermanently('customers', 'cust-2');
    expect(h.adapter.callsOf('getAll')).toEqual([]);
    expect(h.store.getState().customers).toEqual(h.adapter.rows('customers'));
  });

  test('two changes of one list at once read that list whole', async () => {
    const h = ordered();
    await h.ops.refreshAllData();
    h.adapter.calls.length = 0;
    await Promise.all([h.ops.createEntity('customers', customer('cust-3')), h.ops.createEntity('customers', customer('cust-4'))]);
    expect(h.adapter.callsOf('getAll', 'customers')).toHaveLength(2);
    expect(h.store.getState().customers).toEqual(h.adapter.rows('customers'));
  });
});

describe('the audit rows the store keeps', () => {
  const many = Array.from({ length: AUDIT_ROWS_KEPT + 25 }, (_, i) => ({
    id: `audit-${String(i).padStart(4, '0')}`, action: 'create', entityType: 'x', entityId: 'x', entityLabel: 'x',
    timestamp: new Date(Date.UTC(2025, 0, 1, 0, 0, Math.floor(i / 2))).toISOString(),
  }));
  const newest = sortAuditNewestFirst(many).slice(0, AUDIT_ROWS_KEPT).map((r) => r.id);

  test('only the newest, newest first, through the ordered read', async () => {
    const h = storeHarness({ auditLogs: many });
    await h.ops.refreshAllData();
    expect(h.store.getState().auditLogs.map((r) => r.id)).toEqual(newest);
    expect(h.adapter.callsOf('getAll', 'auditLogs')).toEqual([]);
  });

  test('storage without the ordered read gives the same rows from a whole read', async () => {
    const h = storeHarness({ auditLogs: many });
    (h.adapter as { getNewestAuditLogs?: unknown }).getNewestAuditLogs = undefined;
    await h.ops.refreshAllData();
    expect(h.store.getState().auditLogs.map((r) => r.id)).toEqual(newest);
  });

  test('a change puts its audit row first and drops the oldest kept', async () => {
    const h = storeHarness({ auditLogs: many, customers: [customer('cust-1')] });
    await h.ops.refreshAllData();
    await h.ops.updateEntity('customers', 'cust-1', { name: 'جديد' });
    const ids = h.store.getState().auditLogs.map((r) => r.id);
    expect(ids).toHaveLength(AUDIT_ROWS_KEPT);
    expect(h.store.getState().auditLogs[0]).toMatchObject({ action: 'update', entityId: 'cust-1' });
    expect(ids.slice(1)).toEqual(newest.slice(0, -1));
  });
});

describe('reload contents', () => {
  test('all eighteen lists are read at once; audit rows by their newest-first read, unreadable timestamps last in database order', async () => {
    const rows = [
      { id: 'a', timestamp: '2025-01-01T00:00:00.000Z' },
      { id: 'bad1', timestamp: 'not a time' },
      { id: 'c', timestamp: '2025-03-01T00:00:00.000Z' },
      { id: 'd', timestamp: '2025-01-01T00:00:00.000Z' },
      { id: 'bad2', timestamp: '' },
      { id: 'e', timestamp: '2025-02-01T00:00:00.000Z' },
    ];
    const h = storeHarness({ auditLogs: rows.map((r) => ({ action: 'create', entityType: 'x', entityId: 'x', entityLabel: 'x', ...r })) });
    await h.ops.refreshAllData();
    expect(h.store.getState().auditLogs.map((r) => r.id)).toEqual(['c', 'e', 'a', 'd', 'bad1', 'bad2']);
    expect(h.adapter.calls.filter((c) => c.op !== 'initialize').map((c) => `${c.op}:${c.collection}`)).toEqual([
      'getAll:customers', 'getAll:serviceCategories', 'getAll:serviceDefinitions', 'getAll:customerServices', 'getAll:serviceCycles',
      'getAll:tasks', 'getAll:currencies', 'getAll:financialObligations', 'getAll:paymentsReceived', 'getAll:paymentAllocations',
      'getAll:companyPayables', 'getAll:paymentsMade', 'getAll:notificationRules', 'getAll:notificationInstances',
      'getAll:messageTemplates', 'getAll:communicationLogs', 'getNewestAuditLogs:auditLogs', 'getAll:exchangeRateHistory',
    ]);
  });

  test('sortAuditNewestFirst keeps equal timestamps in database order', () => {
    const rows = [{ id: 1, timestamp: 'x' }, { id: 2, timestamp: '2025-01-01T00:00:00Z' }, { id: 3, timestamp: '2025-01-01T00:00:00Z' }];
    expect(sortAuditNewestFirst(rows).map((r) => r.id)).toEqual([2, 3, 1]);
  });

  test.each([
    [{ name: 'ن', title: 't', description: 'd', id: 'i' }, 'ن'],
    [{ name: '', title: 't', description: 'd', id: 'i' }, 't'],
    [{ description: 'd', id: 'i' }, 'd'],
    [{ id: 'i' }, 'i'],
    [null, 'fallback'],
  ])('entity label of %j is %s', (record, label) => {
    expect(entityLabelOf(record, 'fallback')).toBe(label);
  });
});

describe('whether the lists in memory match storage', () => {
  test.each<[string, (h: StoreHarness) => Promise<unknown>, boolean]>([
    ['before the first load', async () => undefined, false],
    ['after a load', (h) => h.ops.refreshAllData(), true],
    [
      'after a change and its re-read',
      async (h) => {
        await h.ops.refreshAllData();
        await h.ops.createEntity('financialObligations', obligation('ob-2'));
      },
      true,
    ],
    [
      'after a change whose re-read failed',
      async (h) => {
        await h.ops.refreshAllData();
        h.adapter.failWhen({ op: 'getAll', collection: 'financialObligations' }, 'locked');
        h.adapter.failWhen({ op: 'getById', collection: 'financialObligations' }, 'locked');
        await h.ops.createEntity('financialObligations', obligation('ob-2'));
      },
      false,
    ],
    [
      'after a change that failed',
      async (h) => {
        await h.ops.refreshAllData();
        h.adapter.failWhen({ op: 'create', collection: 'financialObligations' }, 'disk full');
        await h.ops.createEntity('financialObligations', obligation('ob-2')).catch(() => undefined);
      },
      false,
    ],
  ])('%s', async (_name, act, expected) => {
    const h = seeded();
    await act(h);
    expect(h.ops.upToDateLists(['financialObligations'])?.financialObligations).toBe(expected ? h.store.getState().financialObligations : undefined);
    // The other lists are untouched by the change.
    if (_name.startsWith('after a change')) expect(h.ops.upToDateLists(['customers'])).toEqual({ customers: h.store.getState().customers });
  });

  test('while a change of the list is under way, and again once it is read back', async () => {
    const h = seeded();
    await h.ops.refreshAllData();
    let release!: () => void;
    h.adapter.gate = (call) => (call.op === 'create' && call.collection === 'financialObligations' ? new Promise<void>((r) => (release = r)) : undefined);
    const writing = h.ops.createEntity('financialObligations', obligation('ob-2'));
    await settle();
    expect(h.ops.upToDateLists(['financialObligations'])).toBeUndefined();
    release();
    await writing;
    expect(h.ops.upToDateLists(['financialObligations'])?.financialObligations.map((o) => o.id)).toEqual(['ob-1', 'ob-2']);
  });
});

describe('link counts', () => {
  test('read fresh from storage; every status counts; ids of missing customers count; empty ids do not', async () => {
    const h = storeHarness({
      customerServices: [service('cs-1', { customerId: 'cust-1', status: 'suspended', archivedAt: '2025-01-01' }), service('cs-2', { customerId: 'cust-1' })],
      financialObligations: [obligation('ob-1', { customerId: 'cust-1', status: 'cancelled' }), obligation('ob-2', { customerId: '' })],
      paymentsReceived: [{ id: 'pay-1', customerId: 'cust-gone' }],
      tasks: [{ id: 'task-1', customerId: 'cust-2' }, { id: 'task-2', customerId: null }],
      communicationLogs: [{ id: 'log-1', customerId: 'cust-2' }],
      companyPayables: [{ id: 'cp-1', customerId: 'cust-1' }, { id: 'cp-2' }],
    });
    const counts = await h.ops.getCustomerLinkCounts();
    expect(Object.fromEntries(counts)).toEqual({
      'cust-1': { services: 2, obligations: 1, payments: 0, tasks: 0, logs: 0, payables: 1 },
      'cust-gone': { services: 0, obligations: 0, payments: 1, tasks: 0, logs: 0, payables: 0 },
      'cust-2': { services: 0, obligations: 0, payments: 0, tasks: 1, logs: 1, payables: 0 },
    });
    expect(h.adapter.callsOf('getAll').map((c) => c.collection)).toEqual([
      'customerServices', 'financialObligations', 'paymentsReceived', 'tasks', 'communicationLogs', 'companyPayables',
    ]);
    expect([...(await h.ops.getLinkedCustomerIds())].sort()).toEqual(['cust-1', 'cust-2', 'cust-gone']);
  });
});
