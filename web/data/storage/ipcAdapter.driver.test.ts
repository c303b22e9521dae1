// The adapter against the real dispatcher and a real database (zelvora-ipc).
// Skipped when the native driver has not been built.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { findDriver, startDriverStorage, type DriverHost } from '../testing/driverHost';
import { isTrue } from '../types';
import { IpcStorageAdapter } from './ipcAdapter';

const driver = findDriver();
let host: DriverHost;
let adapter: IpcStorageAdapter;

const STAMP = '2025-03-07T10:00:00.000Z';

describe.skipIf(!driver)('IpcStorageAdapter over the real SQL bridge', () => {
  beforeAll(async () => {
    ({ host, adapter } = await startDriverStorage(driver!));
  }, 30_000);

  afterAll(async () => {
    await host?.close();
  });

  test('the tables named as re-read whole after a create are exactly those with a unique column besides the key', async () => {
    const rows = (await host.bridge.invoke('db_select', {
      sql: "SELECT DISTINCT m.name AS tableName FROM sqlite_master m, pragma_index_list(m.name) i WHERE m.type = 'table' AND i.origin = 'u' ORDER BY 1",
      params: [],
    })) as Array<{ tableName: string }>;
    expect(rows.map((row) => row.tableName)).toEqual([...adapter.readOrder.wholeAfterCreate].sort());
  });

  test('a table read in parts answers what one plain read of it answers, a row replaced meanwhile in its new place', async () => {
    const category = (n: number, name = `فئة ${n}`) => ({ id: `cp-${n}`, name, createdAt: STAMP });
    await adapter.bulkCreate('serviceCategories', Array.from({ length: 23 }, (_, n) => category(n)));
    await adapter.create('serviceCategories', category(5, 'مكتوبة من جديد')); // now after the others
    const paged = new IpcStorageAdapter({ isAvailable: () => true, invoke: (cmd, args) => host.bridge.invoke(cmd, args) as never }, 4);
    const plain = ((await host.bridge.invoke('db_select', { sql: 'SELECT * FROM serviceCategories', params: [] })) as Array<{ id: string; name: string }>).map((row) => [row.id, row.name]);
    const read = (await paged.getAll('serviceCategories')).map((row) => [row.id, row.name]);
    expect(read).toEqual(plain);
    expect(read.at(-1)).toEqual(['cp-5', 'مكتوبة من جديد']);
    await adapter.bulkDeletePermanently('serviceCategories', Array.from({ length: 23 }, (_, n) => `cp-${n}`));
  });

  test('whether a table holds a row at all', async () => {
    expect(await adapter.hasRows('serviceCategories')).toBe(false);
    await adapter.create('serviceCategories', { id: 'ch-1', name: 'فئة', createdAt: STAMP });
    expect(await adapter.hasRows('serviceCategories')).toBe(true);
    await adapter.deletePermanently('serviceCategories', 'ch-1');
    expect(await adapter.hasRows('serviceCategories')).toBe(false);
    await expect(adapter.hasRows('noSuchTable' as never)).rejects.toThrow();
  });

  test('rows by their keys in one read: those found, each once, as a read by key answers them', async () => {
    const category = (n: number) => ({ id: `cm-${n}`, name: `فئة ${n}`, createdAt: STAMP });
    await adapter.bulkCreate('serviceCategories', Array.from({ length: 1203 }, (_, n) => category(n)));
    const wanted = [...Array.from({ length: 1203 }, (_, n) => `cm-${n}`).filter((_, n) => n % 2 === 0), 'cm-missing'];
    const found = await adapter.getManyById('serviceCategories', wanted);
    expect(found.map((row) => row.id).sort()).toEqual(wanted.filter((id) => id !== 'cm-missing').sort());
    expect(found.find((row) => row.id === 'cm-1200')).toEqual(await adapter.getById('serviceCategories', 'cm-1200'));
    await adapter.bulkDeletePermanently('serviceCategories', Array.from({ length: 1203 }, (_, n) => `cm-${n}`));
  });

  test('rows per customer are counted by storage as the store counts a full read: non-empty text ids only', async () => {
    const payable = (id: string, customerId: string | null) => ({
      id, payeeName: 'مزود', category: 'hosting', customerId, description: 'قياس', amountMinor: 100, currencyCode: 'USD',
      exchangeRate: 1, issueDate: '2025-01-01', dueDate: '2025-02-01', status: 'pending', createdAt: STAMP, updatedAt: STAMP,
    });
    const rows = [payable('pc-1', 'c-x'), payable('pc-2', 'c-x'), payable('pc-3', 'c-y'), payable('pc-4', ''), payable('pc-5', null)];
    await adapter.bulkCreate('companyPayables', rows);
    const counted = new Map(await adapter.countByCustomer('companyPayables'));
    const expected = new Map<string, number>();
    for (const row of await adapter.getAll('companyPayables')) {
      if (typeof row.customerId === 'string' && row.customerId !== '') expected.set(row.customerId, (expected.get(row.customerId) ?? 0) + 1);
    }
    expect(counted).toEqual(expected);
    expect([counted.get('c-x'), counted.get('c-y'), counted.has('')]).toEqual([2, 1, false]);
    await adapter.bulkDeletePermanently('companyPayables', rows.map((row) => row.id));
  });

  test('the newest audit rows: by timestamp, equal stamps in table order, cut at the limit', async () => {
    const rows = ['b', 'a', 'd', 'c', 'e'].map((name, i) => ({
      id: `audit-${name}`, action: 'create', entityType: 'x', entityId: 'x', entityLabel: 'x',
      timestamp: i < 3 ? '2999-03-07T10:00:00.000Z' : `2999-03-0${i}T10:00:00.000Z`,
    }));
    await adapter.bulkCreate('auditLogs', rows);
    expect((await adapter.getNewestAuditLogs(4)).map((row) => row.id)).toEqual(['audit-b', 'audit-a', 'audit-d', 'audit-e']);
    await adapter.bulkDeletePermanently('auditLogs', rows.map((row) => row.id));
  });

  test('a customer round-trips; absent columns take their table defaults', async () => {
    await adapter.create('customers', { id: 'cust-1', customerCode: 'CUST-100', name: 'سامر', mobile: '0933', notes: undefined, createdAt: STAMP, updatedAt: STAMP });
    expect(await adapter.getById('customers', 'cust-1')).toMatchObject({
      id: 'cust-1', name: 'سامر', customerType: 'individual', preferredContactChannel: 'phone', status: 'active', notes: null,
    });
  });

  test('booleans come back as 1 and 0 and test the same; JSON columns come back as values', async () => {
    const fields = [
      { id: 'f1', name: 'domain', label: 'النطاق', type: 'text', required: true, options: [] },
      { id: 'f2', name: 'plan', label: 'الخطة', type: 'select', required: false, options: ['a', 'b'] },
    ];
    await adapter.create('serviceDefinitions', { id: 'def-1', code: 'SRV-1', name: 'استضافة', categoryId: 'cat-1', renewable: true, active: false, customFields: fields, createdAt: STAMP, updatedAt: STAMP });
    const read = await adapter.getById('serviceDefinitions', 'def-1');
    expect(read).toMatchObject({ renewable: 1, active: 0, customFields: fields });
    expect([isTrue(read!.renewable), isTrue(read!.active)]).toEqual([true, false]);
  });

  test('text that is not JSON stays text in a JSON column; a note shaped like JSON stays a note', async () => {
    await adapter.create('tasks', { id: 'task-1', title: 'مهمة', customerId: 'cust-1', startDate: '2025-03-07', dueDate: '2025-03-10', checklist: 'اتصل بالعميل', notes: '[1]', createdAt: STAMP, updatedAt: STAMP });
    await adapter.create('auditLogs', { id: 'audit-1', action: 'create', entityType: 'customers', entityId: 'x', entityLabel: '{"a":1}', previousData: { b: [1, 2] }, newData: '', timestamp: STAMP });
    expect(await adapter.getById('tasks', 'task-1')).toMatchObject({ checklist: 'اتصل بالعميل', notes: '[1]' });
    expect(await adapter.getById('auditLogs', 'audit-1')).toMatchObject({ entityLabel: '{"a":1}', previousData: { b: [1, 2] }, newData: '' });
  });

  test('a currency written with only its code is stored under that id', async () => {
    await adapter.create('currencies', { code: 'EUR', nameArabic: 'يورو', nameEnglish: 'Euro', symbol: '€', precision: 2, exchangeRateUsd: 0.92 });
    expect(await adapter.getById('currencies', 'EUR')).toMatchObject({ id: 'EUR', code: 'EUR', exchangeRateUsd: 0.92 });
  });

  test('update sets updatedAt for tasks, fails for a missing id, and answers the row read back', async () => {
    const row = await adapter.update('tasks', 'task-1', { status: 'completed' });
    expect(row.status).toBe('completed');
    expect(row.updatedAt).not.toBe(STAMP);
    await expect(adapter.update('tasks', 'task-404', { status: 'new' })).rejects.toThrow('Entity with ID "task-404" not found in "tasks".');
  });

  test('archive and restore', async () => {
    await adapter.archive('customers', 'cust-1');
    expect(await adapter.getById('customers', 'cust-1')).toMatchObject({ status: 'archived', archivedAt: expect.stringMatching(/Z$/) });
    await adapter.restore('customers', 'cust-1');
    expect(await adapter.getById('customers', 'cust-1')).toMatchObject({ status: 'active', archivedAt: null });
  });

  test('bulk writes are one transaction: a failing record leaves nothing behind', async () => {
    const good = (id: string) => ({ id, name: 'فئة', createdAt: STAMP });
    expect(await adapter.bulkCreate('serviceCategories', [good('cat-1'), good('cat-2'), good('cat-3')])).toBe(3);
    await expect(adapter.bulkCreate('serviceCategories', [good('cat-4'), { id: 'cat-5', createdAt: STAMP }])).rejects.toMatch(
      /^Batch execute error: NOT NULL constraint failed: serviceCategories\.name \| SQL: INSERT OR REPLACE INTO serviceCategories/,
    );
    expect((await adapter.getAll('serviceCategories')).map((c) => c.id)).toEqual(['cat-1', 'cat-2', 'cat-3']);
    expect(await adapter.bulkDeletePermanently('serviceCategories', ['cat-1', 'cat-missing', 'cat-3'])).toBe(2);
  });

  test('a native failure reaches the caller as the bridge wrote it', async () => {
    await expect(adapter.create('tasks', { id: 'task-2', title: 'بلا تاريخ' })).rejects.toMatch(
      /NOT NULL constraint failed: tasks\.\w+ \| SQL: INSERT OR REPLACE INTO tasks \(id, title\) VALUES \(\?, \?\)$/,
    );
  });

  test('settings: absent, empty, plain and JSON-shaped values', async () => {
    expect(await adapter.getSetting('nothing_here')).toBeNull();
    await adapter.setSetting('news_seen_version', '');
    expect(await adapter.getSetting('news_seen_version')).toBe('');
    await adapter.setSetting('company_name', 'نورفكس لابز');
    expect(await adapter.getSetting('company_name')).toBe('نورفكس لابز');
    const cache = { version: 2, items: [{ id: 'n1', tag: 'offer' }] };
    await adapter.setSetting('news_cache', JSON.stringify(cache));
    expect(JSON.parse((await adapter.getSetting('news_cache'))!)).toEqual(cache);
    const rows = await adapter.getAll('applicationSettings');
    expect(rows.find((r) => r.key === 'news_cache')?.value).toEqual(expect.any(String));
  });

  test('export answers the whole-database document', async () => {
    const document = await adapter.exportAll();
    expect(document.appName).toBe('Zelvora');
    expect(document.data.customers).toEqual([expect.objectContaining({ id: 'cust-1' })]);
  });
});
