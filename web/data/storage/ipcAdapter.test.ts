import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { createFakeHost, type FakeHost } from '../testing/fakeHost';
import type { BackupDocument, CollectionName } from '../types';
import { VALID_COLLECTIONS } from './adapter';
import { IpcStorageAdapter } from './ipcAdapter';

const NOW = new Date('2025-03-07T10:00:00.000Z');

let fake: FakeHost;
let adapter: IpcStorageAdapter;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
  fake = createFakeHost((cmd) => (cmd === 'db_select' ? [] : cmd === 'db_execute' || cmd === 'db_batch_execute' ? 1 : null));
  fake.install();
  adapter = new IpcStorageAdapter();
});

afterEach(() => {
  fake.uninstall();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const ALLOWED = VALID_COLLECTIONS.join(', ');

describe('the SQL of every operation', () => {
  test.each<{ name: string; run: (a: IpcStorageAdapter) => Promise<unknown>; calls: Array<[string, Record<string, unknown>]> }>([
    {
      name: 'getAll',
      run: (a) => a.getAll('customers'),
      calls: [['db_select', { sql: 'SELECT rowid AS __rowNumber, * FROM customers ORDER BY rowid LIMIT ?', params: [5000] }]],
    },
    {
      name: 'getById',
      run: (a) => a.getById('tasks', 'task-1'),
      calls: [['db_select', { sql: 'SELECT * FROM tasks WHERE id = ?', params: ['task-1'] }]],
    },
    {
      name: 'create: the record\'s own keys in order; no value → NULL; empty text stays',
      run: (a) => a.create('customers', { id: 'cust-1', name: 'سامر', notes: undefined, companyName: '', archivedAt: null }),
      calls: [['db_execute', {
        sql: 'INSERT OR REPLACE INTO customers (id, name, notes, companyName, archivedAt) VALUES (?, ?, ?, ?, ?)',
        params: ['cust-1', 'سامر', null, '', null],
      }]],
    },
    {
      name: 'create: JSON columns as compact JSON text, booleans and numbers unchanged',
      run: (a) => a.create('serviceDefinitions', {
        id: 'def-1', code: 'SRV-100', renewable: true, active: false, defaultDurationValue: 3,
        customFields: [{ id: 'f', name: 'n', label: 'ل', type: 'text', required: false, options: [] }],
      }),
      calls: [['db_execute', {
        sql: 'INSERT OR REPLACE INTO serviceDefinitions (id, code, renewable, active, defaultDurationValue, customFields) VALUES (?, ?, ?, ?, ?, ?)',
        params: ['def-1', 'SRV-100', true, false, 3, '[{"id":"f","name":"n","label":"ل","type":"text","required":false,"options":[]}]'],
      }]],
    },
    {
      name: 'update of an updatedAt collection sets updatedAt, then reads back',
      run: (a) => a.update('tasks', 'task-1', { status: 'completed' }),
      calls: [
        ['db_execute', { sql: 'UPDATE tasks SET status = ?, updatedAt = ? WHERE id = ?', params: ['completed', NOW.toISOString(), 'task-1'] }],
        ['db_select', { sql: 'SELECT * FROM tasks WHERE id = ?', params: ['task-1'] }],
      ],
    },
    {
      name: 'updatedAt in the patch is overridden',
      run: (a) => a.update('customers', 'c1', { updatedAt: '1999-01-01T00:00:00.000Z', name: 'x' }),
      calls: [
        ['db_execute', { sql: 'UPDATE customers SET updatedAt = ?, name = ? WHERE id = ?', params: [NOW.toISOString(), 'x', 'c1'] }],
        ['db_select', { sql: 'SELECT * FROM customers WHERE id = ?', params: ['c1'] }],
      ],
    },
    {
      name: 'update of users leaves updatedAt alone; a key with no value is written as NULL',
      run: (a) => a.update('users', 'user-1', { active: 0, role: undefined }),
      calls: [
        ['db_execute', { sql: 'UPDATE users SET active = ?, role = ? WHERE id = ?', params: [0, null, 'user-1'] }],
        ['db_select', { sql: 'SELECT * FROM users WHERE id = ?', params: ['user-1'] }],
      ],
    },
    {
      name: 'archive',
      run: (a) => a.archive('customers', 'c1'),
      calls: [['db_execute', { sql: "UPDATE customers SET status = 'archived', archivedAt = ? WHERE id = ?", params: [NOW.toISOString(), 'c1'] }]],
    },
    {
      name: 'restore',
      run: (a) => a.restore('customers', 'c1'),
      calls: [['db_execute', { sql: "UPDATE customers SET status = 'active', archivedAt = NULL WHERE id = ?", params: ['c1'] }]],
    },
    {
      name: 'deletePermanently',
      run: (a) => a.deletePermanently('paymentAllocations', 'alloc-1'),
      calls: [['db_execute', { sql: 'DELETE FROM paymentAllocations WHERE id = ?', params: ['alloc-1'] }]],
    },
    {
      name: 'bulkCreate: one batch, records with different key sets',
      run: (a) => a.bulkCreate('customers', [{ id: 'c1', name: 'أ' }, { id: 'c2', mobile: '09', notes: { a: 1 } as unknown as string }]),
      calls: [['db_batch_execute', { statements: [
        ['INSERT OR REPLACE INTO customers (id, name) VALUES (?, ?)', ['c1', 'أ']],
        ['INSERT OR REPLACE INTO customers (id, mobile, notes) VALUES (?, ?, ?)', ['c2', '09', '{"a":1}']],
      ] }]],
    },
    {
      name: 'bulkDeletePermanently: one statement per id in one batch',
      run: (a) => a.bulkDeletePermanently('tasks', ['t1', 't2']),
      calls: [['db_batch_execute', { statements: [
        ['DELETE FROM tasks WHERE id = ?', ['t1']],
        ['DELETE FROM tasks WHERE id = ?', ['t2']],
      ] }]],
    },
    {
      name: 'getSetting',
      run: (a) => a.getSetting('company_name'),
      calls: [['db_select', { sql: 'SELECT value FROM application_settings WHERE key = ?', params: ['company_name'] }]],
    },
    {
      name: 'setSetting',
      run: (a) => a.setSetting('company_name', 'نورفكس'),
      calls: [['db_execute', {
        sql: "INSERT OR REPLACE INTO application_settings (key, value, updated_at) VALUES (?, ?, datetime('now'))",
        params: ['company_name', 'نورفكس'],
      }]],
    },
    {
      name: 'exportAll',
      run: (a) => a.exportAll(),
      calls: [['db_export_all', {}]],
    },
    {
      name: 'settings as a collection: the table application_settings keyed by key',
      run: async (a) => {
        await a.getAll('applicationSettings');
        await a.getById('applicationSettings', 'news_cache');
        await a.create('applicationSettings', { key: 'k', value: 'v', updated_at: '2025-03-07 10:00:00' });
        await a.deletePermanently('applicationSettings', 'k');
      },
      calls: [
        ['db_select', { sql: 'SELECT rowid AS __rowNumber, * FROM application_settings ORDER BY rowid LIMIT ?', params: [5000] }],
        ['db_select', { sql: 'SELECT * FROM application_settings WHERE key = ?', params: ['news_cache'] }],
        ['db_execute', { sql: 'INSERT OR REPLACE INTO application_settings (key, value, updated_at) VALUES (?, ?, ?)', params: ['k', 'v', '2025-03-07 10:00:00'] }],
        ['db_execute', { sql: 'DELETE FROM application_settings WHERE key = ?', params: ['k'] }],
      ],
    },
  ])('$name', async ({ run, calls }) => {
    fake.answer((cmd, args) => {
      if (cmd === 'db_select') return String(args.sql).includes('WHERE') ? [{ id: 'x' }] : [];
      return cmd === 'db_export_all' ? { appName: 'Zelvora' } : 1;
    });
    await run(adapter);
    expect(fake.calls.map((c) => [c.cmd, c.args])).toEqual(calls);
  });

  test('importAll sends the whole document as data', async () => {
    const document = { appName: 'Norvix Quorvane', appVersion: '1', schemaVersion: '1', exportedAt: 'x', recordCounts: {}, checksum: '', data: { customers: [] } };
    await adapter.importAll(document);
    expect(fake.calls).toEqual([{ cmd: 'db_import_all', args: { data: document } }]);
  });
});

describe('refusals before anything is sent', () => {
  const operations: Array<[string, (a: IpcStorageAdapter, name: string) => Promise<unknown>]> = [
    ['getAll', (a, n) => a.getAll(n as CollectionName)],
    ['getById', (a, n) => a.getById(n as CollectionName, 'x')],
    ['create', (a, n) => a.create(n as CollectionName, { id: 'x' })],
    ['update', (a, n) => a.update(n as CollectionName, 'x', { id: 'x' })],
    ['archive', (a, n) => a.archive(n as CollectionName, 'x')],
    ['restore', (a, n) => a.restore(n as CollectionName, 'x')],
    ['deletePermanently', (a, n) => a.deletePermanently(n as CollectionName, 'x')],
    ['bulkCreate', (a, n) => a.bulkCreate(n as CollectionName, [{ id: 'x' }])],
    ['bulkDeletePermanently', (a, n) => a.bulkDeletePermanently(n as CollectionName, ['x'])],
  ];
  const badNames = ['Customers', 'application_settings', 'sqlite_master', 'customers; DROP TABLE users', ''];

  test.each(operations.flatMap(([op, run]) => badNames.map((name) => [op, name, run] as const)))(
    '%s of collection %j',
    async (_op, name, run) => {
      await expect(run(adapter, name)).rejects.toThrow(`Invalid collection name "${name}". Allowed: ${ALLOWED}`);
      expect(fake.calls).toEqual([]);
    },
  );

  test.each<[string, (a: IpcStorageAdapter) => Promise<unknown>, string]>([
    ['a key that is not a column (create)', (a) => a.create('customers', { id: 'c1', 'name) VALUES (1); DROP TABLE users; --': 'x' }), 'is not a column of "customers"'],
    ['a key that is not a column (update)', (a) => a.update('customers', 'c1', { 'status = 1 WHERE 1=1; --': 'x' }), 'is not a column of "customers"'],
    ['a key of another table (update)', (a) => a.update('users', 'u1', { customerCode: 'x' }), '"customerCode" is not a column of "users"'],
    ['a customer with only a code (customers are not mirrored)', (a) => a.create('customers', { code: 'CUST-1', name: 'x' }), '"code" is not a column of "customers"'],
    ['a record without id or code', (a) => a.create('tasks', { title: 't' }), 'Entity must have an "id" or "code" field to be saved.'],
    ['a record whose id and code are empty', (a) => a.create('currencies', { id: '', code: '' }), 'Entity must have an "id" or "code" field to be saved.'],
    ['a setting without its key', (a) => a.create('applicationSettings', { value: 'v' }), 'Entity must have a "key" field to be saved.'],
    ['an empty patch', (a) => a.update('users', 'u1', {}), 'Nothing to update for "u1" in "users": the change is empty.'],
    ['a batch whose second record has neither id nor code', (a) => a.bulkCreate('customers', [{ id: 'c1' }, { name: 'x' }, { id: 'c3' }]), 'كل سجل في الإدراج الدفعي يجب أن يحمل حقلاً "id" أو "code".'],
    ['a batch with an unknown column', (a) => a.bulkCreate('customers', [{ id: 'c1' }, { id: 'c2', bogus: 1 }]), '"bogus" is not a column of "customers"'],
    ['a backup of another application', (a) => a.importAll({ appName: 'Other' } as BackupDocument), 'ملف النسخ الاحتياطي غير متوافق مع هذا التطبيق.'],
    ['a backup without an application name', (a) => a.importAll(null as unknown as BackupDocument), 'ملف النسخ الاحتياطي غير متوافق مع هذا التطبيق.'],
  ])('%s', async (_label, run, text) => {
    await expect(run(adapter)).rejects.toThrow(text);
    expect(fake.calls).toEqual([]);
  });

  test.each([['bulkCreate'], ['bulkDeletePermanently']])('%s of an empty list answers 0', async (op) => {
    const answer = op === 'bulkCreate' ? await adapter.bulkCreate('customers', []) : await adapter.bulkDeletePermanently('customers', []);
    expect(answer).toBe(0);
    expect(fake.calls).toEqual([]);
  });
});

describe('create and mirroring', () => {
  test('a currency with code EUR and no id is written and returned with id EUR; the caller\'s object gets it', async () => {
    const record: Record<string, unknown> = { code: 'EUR', nameArabic: 'يورو', nameEnglish: 'Euro', symbol: '€' };
    const written = await adapter.create('currencies', record);
    expect(written).toBe(record);
    expect(record.id).toBe('EUR');
    expect(fake.calls[0]!.args).toEqual({
      sql: 'INSERT OR REPLACE INTO currencies (code, nameArabic, nameEnglish, symbol, id) VALUES (?, ?, ?, ?, ?)',
      params: ['EUR', 'يورو', 'Euro', '€', 'EUR'],
    });
  });

  test('a service definition with only an id takes it as its code', async () => {
    const record: Record<string, unknown> = { id: 'def-9', name: 'x' };
    await adapter.create('serviceDefinitions', record);
    expect(record).toEqual({ id: 'def-9', name: 'x', code: 'def-9' });
  });

  test('bulkCreate mirrors on copies and leaves the caller\'s records unchanged', async () => {
    const records = [{ code: 'EUR' }, { id: 'TRY' }];
    const count = await adapter.bulkCreate('currencies', records);
    expect(count).toBe(1);
    expect(records).toEqual([{ code: 'EUR' }, { id: 'TRY' }]);
    expect(fake.calls[0]!.args).toEqual({ statements: [
      ['INSERT OR REPLACE INTO currencies (code, id) VALUES (?, ?)', ['EUR', 'EUR']],
      ['INSERT OR REPLACE INTO currencies (id, code) VALUES (?, ?)', ['TRY', 'TRY']],
    ] });
  });

  test('the count answered by the batch is passed on', async () => {
    fake.answer(() => 1);
    expect(await adapter.bulkDeletePermanently('tasks', ['t1', 'gone', 't3'])).toBe(1);
  });
});

describe('update', () => {
  test('no changed row fails with the not-found text and reads nothing back', async () => {
    fake.answer(() => 0);
    await expect(adapter.update('tasks', 'task-404', { status: 'new' })).rejects.toThrow('Entity with ID "task-404" not found in "tasks".');
    expect(fake.calls.map((c) => c.cmd)).toEqual(['db_execute']);
  });

  test('a row that cannot be read back fails with the read-back text', async () => {
    fake.answer((cmd) => (cmd === 'db_execute' ? 1 : []));
    await expect(adapter.update('users', 'u1', { name: 'x' })).rejects.toThrow('Failed to read back updated entity "u1" from "users".');
  });

  test('answers the row read back, parsed', async () => {
    fake.answer((cmd) => (cmd === 'db_execute' ? 1 : [{ id: 't1', checklist: '[{"text":"a","done":true}]', recurring: 1 }]));
    expect(await adapter.update('tasks', 't1', { recurring: true })).toEqual({
      id: 't1', checklist: [{ text: 'a', done: true }], recurring: 1,
    });
  });

  test('the caller\'s patch receives updatedAt', async () => {
    fake.answer((cmd) => (cmd === 'db_execute' ? 1 : [{ id: 'c1' }]));
    const patch: Record<string, unknown> = { name: 'x' };
    await adapter.update('customers', 'c1', patch);
    expect(patch).toEqual({ name: 'x', updatedAt: NOW.toISOString() });
  });
});

describe('a whole table read in parts', () => {
  /** A table as the bridge answers the paged reads: rows in rowid order, each with its rowid. */
  function table(rows: Array<{ rowid: number; id: string; name: string }>) {
    fake.answer((_cmd, args) => {
      const [after, limit] = String(args.sql).includes('WHERE') ? (args.params as number[]) : [Number.NEGATIVE_INFINITY, (args.params as number[])[0]!];
      return rows.filter((row) => row.rowid > after!).slice(0, limit).map(({ rowid, ...row }) => ({ __rowNumber: rowid, ...row }));
    });
  }

  // Rows at rowids 1, 4, 7, …; four to a part; each part after the first continues after the last rowid read.
  test.each([
    ['fewer rows than one part', 3, 1, [4]],
    ['exactly one part', 4, 2, [10, 4]],
    ['several parts and a short last one', 10, 3, [22, 4]],
  ])('%s: every row once, in table order, without the row number', async (_name, count, reads, lastParams) => {
    table(Array.from({ length: count }, (_, i) => ({ rowid: i * 3 + 1, id: `c${i}`, name: `n${i}` })));
    const paged = new IpcStorageAdapter(undefined, 4);
    const rows = await paged.getAll('customers');
    expect(rows).toEqual(Array.from({ length: count }, (_, i) => ({ id: `c${i}`, name: `n${i}` })));
    expect(fake.calls.filter((c) => c.cmd === 'db_select')).toHaveLength(reads);
    expect(fake.calls.at(-1)!.args.params).toEqual(lastParams);
  });

  test('a row written anew while the table is read (so read again at its new place) is kept once, at its new place', async () => {
    // c1 was replaced between two parts: read at rowid 2, then again at rowid 9.
    table([
      { rowid: 1, id: 'c0', name: 'a' },
      { rowid: 2, id: 'c1', name: 'old' },
      { rowid: 3, id: 'c2', name: 'b' },
      { rowid: 9, id: 'c1', name: 'new' },
    ]);
    const rows = await new IpcStorageAdapter(undefined, 2).getAll('customers');
    expect(rows).toEqual([{ id: 'c0', name: 'a' }, { id: 'c2', name: 'b' }, { id: 'c1', name: 'new' }]);
  });
});

describe('rows coming back', () => {
  test.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ['JSON columns given as text are parsed', { id: 'a', previousData: '{"name":"x"}', newData: '[1,2]' }, { id: 'a', previousData: { name: 'x' }, newData: [1, 2] }],
    ['JSON columns the bridge already parsed stay', { id: 'a', previousData: { name: 'x' }, newData: null }, { id: 'a', previousData: { name: 'x' }, newData: null }],
    ['a JSON column with text that is not JSON stays text', { id: 'a', newData: 'تعديل يدوي' }, { id: 'a', newData: 'تعديل يدوي' }],
    ['an empty JSON column stays empty text', { id: 'a', previousData: '' }, { id: 'a', previousData: '' }],
    ['other columns the bridge parsed go back to their JSON text', { id: 'a', notes: [1], entityLabel: { b: 2 } }, { id: 'a', notes: '[1]', entityLabel: '{"b":2}' }],
    ['other columns keep text, numbers and nulls', { id: 'a', notes: '[1', timestamp: 5, entityLabel: null }, { id: 'a', notes: '[1', timestamp: 5, entityLabel: null }],
  ])('%s', async (_label, row, expected) => {
    fake.answer(() => [row]);
    expect(await adapter.getAll('auditLogs')).toEqual([expected]);
  });

  test('getById answers null when there is no row', async () => {
    fake.answer(() => []);
    expect(await adapter.getById('customers', 'missing')).toBeNull();
  });
});

describe('getSetting', () => {
  test.each<[string, unknown[], string | null]>([
    ['an absent key', [], null],
    ['a stored empty text', [{ value: '' }], ''],
    ['a NULL value', [{ value: null }], ''],
    ['plain text', [{ value: 'نورفكس' }], 'نورفكس'],
    ['a number', [{ value: 7 }], '7'],
    ['an object the bridge parsed', [{ value: { version: '1.3.0', items: [] } }], '{"version":"1.3.0","items":[]}'],
    ['a list the bridge parsed', [{ value: [1, 'a'] }], '[1,"a"]'],
  ])('%s', async (_label, rows, expected) => {
    fake.answer(() => rows);
    expect(await adapter.getSetting('k')).toBe(expected);
  });

  test('a stored JSON object text reads back as JSON text of the same object', async () => {
    fake.answer(() => [{ value: { b: 1, a: { c: [true] } } }]);
    expect(JSON.parse((await adapter.getSetting('news_cache'))!)).toEqual({ a: { c: [true] }, b: 1 });
  });
});

describe('native failures', () => {
  test('are passed to the caller unchanged', async () => {
    const text = 'db_execute error: UNIQUE constraint failed: currencies.code | SQL: INSERT OR REPLACE INTO currencies (id) VALUES (?)';
    fake.answer(() => {
      throw text;
    });
    await expect(adapter.create('currencies', { id: 'x' })).rejects.toBe(text);
    await expect(adapter.getAll('customers')).rejects.toBe(text);
  });
});

describe('initialize', () => {
  let info: ReturnType<typeof vi.spyOn>;
  let warn: ReturnType<typeof vi.spyOn>;
  let error: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    info = vi.spyOn(console, 'info').mockImplementation(() => {});
    warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    error = vi.spyOn(console, 'error').mockImplementation(() => {});
  });

  test.each<[string, Record<string, unknown>, string[], string]>([
    ['the first probe answers', { get_app_info: { name: 'Zelvora' } }, ['get_app_info'], '[IpcStorageAdapter] Backend ready. App info:'],
    ['the second probe answers', { db_select: [{ test: 1 }] }, ['get_app_info', 'db_select'], '[IpcStorageAdapter] Backend ready via db_select. Test result:'],
    ['the third probe answers', { db_count: 4 }, ['get_app_info', 'db_select', 'db_count'], '[IpcStorageAdapter] Backend ready via db_count. Customers:'],
  ])('%s', async (_label, answers, commands, readyText) => {
    fake.answer((cmd) => {
      if (cmd in answers) return answers[cmd];
      throw `${cmd} down`;
    });
    await adapter.initialize();
    expect(fake.calls.map((c) => c.cmd)).toEqual(commands);
    expect(fake.calls.slice(1).map((c) => c.args)).toEqual(
      [{ sql: 'SELECT 1 as test', params: [] }, { table: 'customers' }].slice(0, commands.length - 1),
    );
    expect(info).toHaveBeenCalledWith(readyText, Object.values(answers)[0]);
    expect(adapter.isInitialized).toBe(true);
    // Once ready it asks nothing again.
    await adapter.initialize();
    expect(fake.calls).toHaveLength(commands.length);
  });

  test('all three probes failing gives one line per probe, in Arabic heading', async () => {
    fake.answer((cmd) => {
      if (cmd === 'get_app_info') throw 'no state';
      if (cmd === 'db_select') throw new Error('Lock poisoned');
      throw 'Unknown table: customers';
    });
    await expect(adapter.initialize()).rejects.toThrow(
      'تعذر الاتصال بخلفية IPC. المحاولات الفاشلة:\nget_app_info: no state\ndb_select: Lock poisoned\ndb_count: Unknown table: customers',
    );
    expect(warn.mock.calls).toEqual([
      ['[IpcStorageAdapter] get_app_info failed, trying fallback...'],
      ['[IpcStorageAdapter] db_select fallback also failed.'],
    ]);
    expect(error).toHaveBeenCalledWith('[IpcStorageAdapter] All connection strategies failed.');
    expect(adapter.isInitialized).toBe(false);
  });

  test('without the host bridge it fails at once', async () => {
    fake.uninstall();
    await expect(adapter.initialize()).rejects.toThrow(
      'IPC invoke is not available. IpcStorageAdapter can only be used inside a IPC webview.',
    );
  });
});
