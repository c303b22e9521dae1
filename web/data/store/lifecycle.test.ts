import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { DEFAULT_RULES, customer, definition, instance, obligation, service, template } from '../testing/records';
import type { InitialRows } from '../testing/memoryAdapter';
import { settle, storeHarness, type StoreHarness } from '../testing/storeHarness';
import type { CollectionName, DbRow } from '../types';
import { BUSINESS_COLLECTIONS, SCAN_WRITE_BATCH } from './appStore';

const NOW = new Date('2025-06-10T12:00:00.000Z');
const inDays = (days: number) => new Date(Date.UTC(2025, 5, 10 + days)).toISOString().slice(0, 10);

let consoleError: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** Every adapter call and outside service, in the order they happened. */
function traced(h: StoreHarness): string[] {
  const log: string[] = [];
  h.adapter.gate = (call) => {
    const arg = call.op === 'getSetting' || call.op === 'setSetting' ? `:${String(call.args[0])}` : '';
    log.push(call.collection && !arg ? `${call.op}:${call.collection}` : `${call.op}${arg}`);
  };
  const wrap = <K extends 'seedDemoData' | 'fetchNewsFeed' | 'runUpdateCheck' | 'invoke'>(name: K) => {
    const original = h.deps[name] as (...args: unknown[]) => Promise<unknown>;
    (h.deps as unknown as Record<string, unknown>)[name] = (...args: unknown[]) => {
      log.push(name === 'invoke' ? `invoke:${String(args[0])}` : name);
      return original(...args);
    };
  };
  (['seedDemoData', 'fetchNewsFeed', 'runUpdateCheck', 'invoke'] as const).forEach(wrap);
  return log;
}

const LOAD = BUSINESS_COLLECTIONS.map((name) => (name === 'auditLogs' ? 'getNewestAuditLogs:auditLogs' : `getAll:${name}`));
// A scan that finds reminders over the lists in memory checks them against the stored ones, writes
// them, and reads back what it wrote.
const SCAN = ['initialize', 'getAll:notificationInstances', 'writeAll', 'initialize', 'getAll:notificationInstances'];

describe('start-up', () => {
  test('on an empty customers table: probe, seed, welcome, load, news cache, background tasks, then one silent scan', async () => {
    const h = storeHarness();
    // The seed leaves a reminder due, as the demonstration data does.
    h.deps.seedDemoData = vi.fn(async () => void h.adapter.put('customers', scanData().customers!)) as typeof h.deps.seedDemoData;
    h.adapter.put('customerServices', scanData().customerServices!);
    h.adapter.put('serviceDefinitions', scanData().serviceDefinitions!);
    const seed = h.deps.seedDemoData;
    const log = traced(h);
    const loading: boolean[] = [];
    h.store.subscribe(() => loading.push(h.store.getState().loading));

    await h.store.start();
    await settle(50);

    const head = ['initialize', 'hasRows:customers', 'seedDemoData', 'initialize', ...LOAD, 'getSetting:news_cache'];
    expect(log.slice(0, head.length)).toEqual(head);
    const rest = log.slice(head.length);
    // The three background tasks start before the scan reads anything.
    const scanAt = rest.indexOf('getAll:notificationInstances');
    for (const task of ['getSetting:news_last_fetch', 'invoke:get_app_info', 'getSetting:update_last_check']) {
      expect(rest.indexOf(task), task).toBeGreaterThanOrEqual(0);
      expect(rest.indexOf(task), task).toBeLessThan(scanAt);
    }
    expect(log).toContain('fetchNewsFeed');
    expect(log).toContain('runUpdateCheck');
    expect(rest.filter((entry) => SCAN.includes(entry))).toEqual(SCAN);

    expect(seed).toHaveBeenCalledWith(h.adapter, { inDesktopHost: true });
    expect(h.toasts).toEqual([{ message: 'أهلاً بك! تم تحميل البيانات التجريبية العربية بنجاح.', type: 'success', duration: undefined }]);
    expect(loading[0]).toBe(true);
    expect(h.store.getState().loading).toBe(false);
  });

  test('loading ends with the load; the first scan runs after it, over the lists just loaded', async () => {
    const h = storeHarness(scanData());
    const log = traced(h);
    let readWhenReady: string[] | undefined;
    h.store.subscribe(() => {
      if (!h.store.getState().loading && readWhenReady === undefined) readWhenReady = [...log];
    });

    await h.store.start();
    await settle(50);

    expect(readWhenReady).toBeDefined();
    const afterLoad = readWhenReady!.slice(readWhenReady!.indexOf('getSetting:news_cache'));
    expect(afterLoad.filter((entry) => SCAN.includes(entry))).toEqual([]);
    expect(log.slice(readWhenReady!.length).filter((entry) => SCAN.includes(entry))).toEqual(SCAN);
    expect(h.adapter.rows('notificationInstances')).toHaveLength(3);
    expect(h.store.getState().notificationInstances).toHaveLength(3);
  });

  test('storage open and seeded, the store is opened before the lists load; loading lasts until they have', async () => {
    const h = storeHarness({ customers: [customer('cust-1')] });
    const seen: Array<[boolean, boolean]> = [];
    h.adapter.gate = (call) => {
      if (call.op === 'getAll' && call.collection === 'serviceCategories') seen.push([h.store.getState().opened, h.store.getState().loading]);
    };
    expect(h.store.getState().opened).toBe(false);
    await h.store.start();
    expect(seen).toEqual([[true, true]]);
    expect([h.store.getState().opened, h.store.getState().loading]).toEqual([true, false]);
  });

  test('a database with customers opens the store before any list is read whole', async () => {
    const h = storeHarness({ customers: [customer('cust-1'), customer('cust-2')] });
    const opened: boolean[] = [];
    h.adapter.gate = (call) => {
      if (call.op === 'getAll') opened.push(h.store.getState().opened);
    };
    await h.store.start();
    expect(opened.length).toBeGreaterThan(0);
    expect(opened.every(Boolean)).toBe(true);
    expect(h.adapter.callsOf('hasRows', 'customers')).toHaveLength(1);
  });

  test('a failed start still opens the store, so the login can show', async () => {
    const h = storeHarness();
    h.adapter.failWhen({ op: 'initialize' }, 'locked');
    await h.store.start();
    expect([h.store.getState().opened, h.store.getState().loading]).toEqual([true, false]);
  });

  test('a database with one customer is not seeded and no welcome is shown', async () => {
    const h = storeHarness({ customers: [customer('cust-1')] });
    await h.store.start();
    expect(h.deps.seedDemoData).not.toHaveBeenCalled();
    expect(h.toasts).toEqual([]);
    expect(h.store.getState().customers).toHaveLength(1);
  });

  test('outside the desktop host the seed is told so', async () => {
    const h = storeHarness({}, { inDesktopHost: false });
    await h.store.start();
    expect(h.deps.seedDemoData).toHaveBeenCalledWith(h.adapter, { inDesktopHost: false });
  });

  test('start runs once however often it is called', async () => {
    const h = storeHarness();
    await Promise.all([h.store.start(), h.store.start()]);
    await h.store.start();
    expect(h.adapter.callsOf('initialize').length).toBe(2); // start and its reload; the scan finds nothing to check
    expect(h.deps.seedDemoData).toHaveBeenCalledTimes(1);
  });

  test.each([
    ['IPC/SQLite', new Error('تعذر الاتصال بخلفية IPC. المحاولات الفاشلة:'), 'فشل تهيئة قاعدة البيانات المحلية (IPC/SQLite). الخطأ: تعذر الاتصال بخلفية IPC. المحاولات الفاشلة:'],
    ['IndexedDB', 'VersionError', 'فشل تهيئة قاعدة البيانات المحلية (IndexedDB). الخطأ: VersionError'],
    [undefined, new Error(''), 'فشل تهيئة قاعدة البيانات المحلية (غير معروف). الخطأ: خطأ غير معروف'],
  ])('a failed start names the backend %s; loading ends; the scan over the empty lists adds no second toast', async (backendName, error, text) => {
    const h = storeHarness({}, { backendName });
    h.adapter.failWhen({ op: 'initialize' }, error);
    await h.store.start();

    expect(consoleError).toHaveBeenCalledWith('Database initialization failed', error);
    await settle(50);
    expect(h.toasts.map((t) => [t.message, t.type])).toEqual([[text, 'error']]);
    expect(consoleError).not.toHaveBeenCalledWith('Scan notification rule failed', expect.anything());
    expect(h.adapter.callsOf('writeAll')).toEqual([]);
    expect(h.deps.fetchNewsFeed).not.toHaveBeenCalled();
    expect(h.deps.runUpdateCheck).not.toHaveBeenCalled();
    expect(h.store.getState().loading).toBe(false);
  });

  test('a failing seed is a failed start', async () => {
    const h = storeHarness({}, { seedDemoData: vi.fn(async () => Promise.reject(new Error('audit row refused'))) });
    await h.store.start();
    expect(h.toasts[0]).toMatchObject({ message: 'فشل تهيئة قاعدة البيانات المحلية (IPC/SQLite). الخطأ: audit row refused', type: 'error' });
  });
});

// ------------------------------------------------------------------ the scan

const TEMPLATES = [
  template('tmpl-host-expiry', 'خدمة {{serviceName}} تنتهي خلال {{daysRemaining}} أيام'),
  template('tmpl-payment-demand', 'مستحق {{amountDue}} بتاريخ {{endDate}}'),
];

function scanData(extra: InitialRows = {}): InitialRows {
  return {
    customers: [customer('c1', { name: 'علي' }), customer('c-arch', { status: 'archived' })],
    serviceDefinitions: [definition('def-1')],
    customerServices: [
      service('cs-soon', { endDate: inDays(10) }),
      service('cs-expired', { status: 'expired', endDate: inDays(-3) }),
      service('cs-suspended', { status: 'suspended', endDate: inDays(5) }),
      service('cs-arch', { customerId: 'c-arch', endDate: inDays(5) }),
    ],
    financialObligations: [obligation('ob-due', { dueDate: inDays(2) }), obligation('ob-paid', { status: 'paid', dueDate: inDays(1) })],
    notificationRules: DEFAULT_RULES,
    messageTemplates: TEMPLATES,
    ...extra,
  };
}

/** A store over the rows, loaded as after start-up. */
async function loaded(rows: InitialRows): Promise<StoreHarness> {
  const h = storeHarness(rows);
  await h.ops.refreshAllData();
  return h;
}

describe('notification scan', () => {
  test('three new reminders: three instances, three audit rows, the info toast with 3, and a reload', async () => {
    const h = await loaded(scanData());
    await h.ops.triggerNotificationScan();

    const created = h.adapter.rows('notificationInstances');
    expect(created.map((n) => n.uniqueKey).sort()).toEqual([`ob-ob-due-due-${inDays(2)}`, `srv-cs-expired-end-${inDays(-3)}`, `srv-cs-soon-end-${inDays(10)}`]);
    const audits = h.adapter.rows('auditLogs');
    expect(audits).toHaveLength(3);
    for (const [i, n] of created.entries()) {
      expect(audits[i]).toMatchObject({
        action: 'create', entityType: 'notificationInstances', entityId: n.id, entityLabel: n.title,
        notes: 'تنبيه تم توليده آلياً بواسطة الفحص التلقائي', previousData: '', newData: '',
      });
    }
    expect(h.toasts).toEqual([{ message: 'تم إنتاج 3 تنبيهات تجديد أو دفع مستحقة جديدة!', type: 'info', duration: undefined }]);
    expect(h.store.getState().notificationInstances).toHaveLength(3);
  });

  test.each([
    [false, [{ message: 'لم يتم العثور على أي استحقاقات جديدة للتنبيه عنها.', type: 'success', duration: undefined }]],
    [true, []],
  ])('nothing new (silent %s)', async (silent, toasts) => {
    const h = await loaded({ customers: [customer('c1')] });
    await h.ops.triggerNotificationScan(silent);
    expect(h.toasts).toEqual(toasts);
    expect(h.adapter.callsOf('getAll', 'auditLogs')).toEqual([]); // no reload
    expect(h.adapter.callsOf('getNewestAuditLogs')).toHaveLength(1); // the load's own
  });

  test('a silent scan with finds shows nothing but reloads', async () => {
    const h = await loaded(scanData());
    await h.ops.triggerNotificationScan(true);
    expect(h.toasts).toEqual([]);
    expect(h.store.getState().notificationInstances).toHaveLength(3);
  });

  test('reads storage, not the lists in memory: a reminder completed since the last reload is not made again', async () => {
    const h = await loaded(scanData()); // the store sees no reminders
    h.adapter.put('notificationInstances', [
      instance(`srv-cs-soon-end-${inDays(10)}`, { status: 'completed', entityId: 'cs-soon' }),
      instance(`srv-cs-expired-end-${inDays(-3)}`, { status: 'cancelled', entityId: 'cs-expired' }),
      instance(`ob-ob-due-due-${inDays(2)}`, { status: 'completed', entityType: 'financial_obligation', entityId: 'ob-due' }),
    ]);
    await h.ops.triggerNotificationScan();
    expect(h.adapter.rows('notificationInstances')).toHaveLength(3);
    expect(h.toasts[0]!.message).toBe('لم يتم العثور على أي استحقاقات جديدة للتنبيه عنها.');
  });

  test('scans started together run one after the other: each reminder is made once', async () => {
    const h = await loaded(scanData());
    await Promise.all([h.ops.triggerNotificationScan(true), h.ops.triggerNotificationScan(true), h.ops.triggerNotificationScan()]);
    const keys = h.adapter.rows('notificationInstances').map((n) => n.uniqueKey);
    expect(keys).toHaveLength(3);
    expect(new Set(keys).size).toBe(3);
    expect(h.toasts.at(-1)!.message).toBe('لم يتم العثور على أي استحقاقات جديدة للتنبيه عنها.');
  });

  test('a failure midway keeps the batches written before it, shows the error toast even when silent', async () => {
    // More reminders than one batch holds: the second batch fails.
    const many = Array.from({ length: SCAN_WRITE_BATCH + 20 }, (_, i) => obligation(`ob-${i}`, { dueDate: inDays(-i) }));
    const h = await loaded(scanData({ financialObligations: many }));
    let batches = 0;
    h.adapter.failWhen((call) => call.op === 'writeAll' && ++batches === 2, 'disk I/O error');
    await h.ops.triggerNotificationScan(true);
    expect(h.adapter.rows('notificationInstances')).toHaveLength(SCAN_WRITE_BATCH);
    expect(h.adapter.rows('auditLogs')).toHaveLength(SCAN_WRITE_BATCH);
    expect(h.toasts).toEqual([{ message: 'حدث خطأ أثناء فحص ومطابقة تنبيهات التجديد.', type: 'error', duration: undefined }]);
    expect(consoleError).toHaveBeenCalledWith('Scan notification rule failed', 'disk I/O error');
    expect(h.store.getState().notificationInstances).toHaveLength(SCAN_WRITE_BATCH);

    // The next scan makes the rest, each once.
    h.adapter.clearFailures();
    await h.ops.triggerNotificationScan(true);
    const keys = h.adapter.rows('notificationInstances').map((n) => n.uniqueKey);
    expect(new Set(keys).size).toBe(keys.length);
    expect(keys).toHaveLength(SCAN_WRITE_BATCH + 22);
  });

  test('a scan over the lists the last scan found nothing in reads and writes nothing; a change of any list scans again', async () => {
    const h = await loaded(scanData());
    await h.ops.triggerNotificationScan(true);
    await h.ops.triggerNotificationScan(true); // over the reloaded reminders: nothing new
    const calls = h.adapter.calls.length;
    await h.ops.triggerNotificationScan();
    expect(h.adapter.calls.length).toBe(calls);
    expect(h.toasts.at(-1)!.message).toBe('لم يتم العثور على أي استحقاقات جديدة للتنبيه عنها.');

    await h.ops.createEntity('financialObligations', obligation('ob-new', { dueDate: inDays(1) }));
    await h.ops.triggerNotificationScan(true);
    expect(h.adapter.rows('notificationInstances').map((n) => n.entityId)).toContain('ob-new');
  });

  test('reminders of a debt since paid or waived, or of a subscription since renewed, are archived with an audit note', async () => {
    const h = await loaded(
      scanData({
        financialObligations: [
          obligation('ob-due', { dueDate: inDays(2) }),
          obligation('ob-settled', { dueDate: inDays(-2), status: 'partially_paid', amountMinor: 500 }),
          obligation('ob-waived', { dueDate: inDays(-4), status: 'cancelled' }),
        ],
        paymentAllocations: [{ id: 'a1', paymentId: 'p1', obligationId: 'ob-settled', allocatedAmountMinor: 500 }],
        notificationInstances: [
          instance(`ob-ob-settled-due-${inDays(-2)}`, { id: 'n-settled', entityType: 'financial_obligation', entityId: 'ob-settled', dueDate: inDays(-2) }),
          instance(`ob-ob-waived-due-${inDays(-4)}`, { id: 'n-waived', entityType: 'financial_obligation', entityId: 'ob-waived', dueDate: inDays(-4) }),
          instance(`ob-ob-due-due-${inDays(2)}`, { id: 'n-due', entityType: 'financial_obligation', entityId: 'ob-due', dueDate: inDays(2) }),
          // Reminded of an end 20 days ago; the subscription now ends in 10 days.
          instance(`srv-cs-soon-end-${inDays(-20)}`, { id: 'n-renewed', entityId: 'cs-soon', dueDate: inDays(-20) }),
        ],
      }),
    );
    await h.ops.triggerNotificationScan(true);
    const status = Object.fromEntries(h.adapter.rows('notificationInstances').map((n) => [n.id, n.status]));
    expect(status).toMatchObject({ 'n-settled': 'cancelled', 'n-waived': 'cancelled', 'n-due': 'new', 'n-renewed': 'cancelled' });
    const notes = h.adapter.rows('auditLogs').filter((a) => a.action === 'update').map((a) => [a.entityId, a.notes]);
    expect(notes).toEqual([
      ['n-settled', 'أرشفة تلقائية للتنبيه: المستحق مسدد بالكامل'],
      ['n-waived', 'أرشفة تلقائية للتنبيه: المستحق معفى / ملغي'],
      ['n-renewed', 'أرشفة تلقائية للتنبيه: الاشتراك جُدد أو فُوتر بعد تاريخ التنبيه'],
    ]);
    // With its old reminder archived, the renewed subscription is reminded of its new end.
    expect(h.adapter.rows('notificationInstances').filter((n) => n.entityId === 'cs-soon' && n.status === 'new').map((n) => n.dueDate)).toEqual([inDays(10)]);
  });

  test('placeholders no rule of the renderer knows are logged by the scan', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const h = await loaded(scanData({ messageTemplates: [template('tmpl-host-expiry', '{{serviceName}} {{renewalDate}} {{nonsense}}')] }));
    await h.ops.triggerNotificationScan(true);
    expect(warn).toHaveBeenCalledWith('Message templates use placeholders that are left out:', '{{nonsense}}');
    expect(h.adapter.rows('notificationInstances').every((n) => !n.message.includes('{{'))).toBe(true);
  });

  test('a failed scan does not block the next one', async () => {
    const h = await loaded(scanData());
    h.adapter.failWhen({ op: 'writeAll' }, 'locked');
    await h.ops.triggerNotificationScan(true);
    expect(h.adapter.rows('notificationInstances')).toHaveLength(0);
    h.adapter.clearFailures();
    await h.ops.triggerNotificationScan(true);
    expect(h.adapter.rows('notificationInstances')).toHaveLength(3);
  });
});

// ------------------------------------------------------------ factory reset

const HOST_EXPIRY = [
  'عزيزنا العميل {{customerName}}،',
  '',
  'نود إعلامك بأن خدمة ({{serviceName}}) ستنتهي خلال {{daysRemaining}} أيام (تاريخ الانتهاء: {{endDate}}).',
  '',
  'يرجى التواصل معنا للتجديد في أسرع وقت لتجنب توقف الخدمة.',
  '',
  'نورفكس لابز',
].join('\n');

const PAYMENT_DEMAND = [
  'السيد/الشركة: {{customerName}} المحترم،',
  '',
  'تحية طيبة،',
  '',
  'نذكركم بوجود مستحق مالي على خدمة {{serviceName}}:',
  '- القيمة: {{amountDue}}',
  '- تاريخ الاستحقاق: {{endDate}}',
  '',
  'يرجى تأكيد السداد لتسهيل متابعة العمليات.',
  '',
  'نورفكس لابز',
].join('\n');

function fullDatabase(): InitialRows {
  const data: Partial<Record<CollectionName, DbRow[]>> = {};
  for (const name of BUSINESS_COLLECTIONS) data[name] = [{ id: `${name}-1`, name: 'x' }, { id: `${name}-2`, name: 'y' }];
  data.currencies = [{ id: 'cur-usd', code: 'USD' }, { id: 'cur-eur', code: 'EUR' }];
  data.users = [{ id: 'user-admin', name: 'المالك', pin_hash: 'abc', role: 'owner', active: 1 }];
  data.applicationSettings = [{ key: 'company_name', value: 'مؤسستي', updated_at: '2025-01-01 00:00:00' }];
  return data;
}

describe('factory reset', () => {
  test('leaves exactly two currencies, five rules, two templates and one audit row; users and settings stay', async () => {
    const h = storeHarness(fullDatabase());
    const users = h.adapter.rows('users');
    const settings = h.adapter.rows('applicationSettings');
    const loading: boolean[] = [];
    h.store.subscribe(() => loading.push(h.store.getState().loading));

    expect(await h.ops.clearDemoDataAndStartFresh()).toBe(true);

    expect(h.adapter.rows('currencies')).toEqual([
      { id: 'USD', code: 'USD', nameArabic: 'دولار أمريكي', nameEnglish: 'US Dollar', symbol: '$', precision: 2, active: true, isDefault: true, exchangeRateUsd: 1 },
      { id: 'SYP', code: 'SYP', nameArabic: 'ليرة سورية', nameEnglish: 'Syrian Pound', symbol: 'ل.س', precision: 0, active: true, isDefault: false, exchangeRateUsd: 130 },
    ]);
    const rule = (id: string, entityType: string, eventType: string, daysOffset: number, priority: string, messageTemplateId: string) =>
      ({ id, entityType, eventType, daysOffset, priority, active: true, messageTemplateId });
    expect(h.adapter.rows('notificationRules')).toEqual([
      rule('rule-srv-30', 'customer_service', 'expiry', 30, 'normal', 'tmpl-host-expiry'),
      rule('rule-srv-7', 'customer_service', 'expiry', 7, 'high', 'tmpl-host-expiry'),
      rule('rule-srv-0', 'customer_service', 'expiry', 0, 'urgent', 'tmpl-host-expiry'),
      rule('rule-ob-3', 'financial_obligation', 'due', 3, 'normal', 'tmpl-payment-demand'),
      rule('rule-ob-0', 'financial_obligation', 'due', 0, 'high', 'tmpl-payment-demand'),
    ]);
    expect(h.adapter.rows('messageTemplates')).toEqual([
      { id: 'tmpl-host-expiry', name: 'إنذار اقتراب انتهاء الخدمة السحابية', body: HOST_EXPIRY, createdAt: NOW.toISOString() },
      { id: 'tmpl-payment-demand', name: 'طلب دفعة مستحقة الدفع', body: PAYMENT_DEMAND, createdAt: NOW.toISOString() },
    ]);
    expect(h.adapter.rows('auditLogs')).toEqual([{
      id: `audit-wipe-${NOW.getTime()}`, action: 'delete', entityType: 'database', entityId: 'wipe', entityLabel: 'تصفير قاعدة البيانات',
      previousData: '', newData: '', timestamp: NOW.toISOString(), notes: 'تم تصفير جميع البيانات التجريبية وتهيئة المصنع بنجاح.',
    }]);
    for (const name of BUSINESS_COLLECTIONS) {
      if (['currencies', 'notificationRules', 'messageTemplates', 'auditLogs'].includes(name)) continue;
      expect(h.adapter.rows(name), name).toEqual([]);
    }
    expect(h.adapter.rows('users')).toEqual(users);
    expect(h.adapter.rows('applicationSettings')).toEqual(settings);

    // One batch: a single import, no row-by-row deletes and no audit row through logAudit.
    expect(h.adapter.callsOf('importAll')).toHaveLength(1);
    expect(h.adapter.callsOf('deletePermanently')).toEqual([]);
    expect(h.adapter.callsOf('create')).toEqual([]);

    expect(h.toasts).toEqual([{ message: 'تم حذف كافة البيانات بنجاح وبدء استخدام جديد فارغ ونظيف!', type: 'success', duration: undefined }]);
    expect(h.store.getState().currencies.map((c) => c.code)).toEqual(['USD', 'SYP']);
    expect(loading[0]).toBe(true);
    expect(h.store.getState().loading).toBe(false);
  });

  test('a failure leaves every table as it was and answers false', async () => {
    const h = storeHarness(fullDatabase());
    const before = new Map([...h.adapter.tables].map(([name]) => [name, h.adapter.rows(name as CollectionName)]));
    h.adapter.failWhen({ op: 'importAll' }, 'Import INSERT error on table currencies record: UNIQUE constraint failed');

    expect(await h.ops.clearDemoDataAndStartFresh()).toBe(false);

    for (const [name, rows] of before) expect(h.adapter.rows(name as CollectionName), name).toEqual(rows);
    expect(h.toasts).toEqual([{ message: 'حدث خطأ أثناء تصفير بيانات التطبيق.', type: 'error', duration: undefined }]);
    expect(consoleError).toHaveBeenCalledWith('Wipe failed', expect.anything());
    expect(h.store.getState().loading).toBe(false);
  });
});

// --------------------------------------------------- demonstration scenario

describe('demonstration scenario', () => {
  test('runs the native command, reloads, then scans only the scenario data', async () => {
    const h = storeHarness(scanData());
    h.deps.invoke = vi.fn(async (cmd: string) => {
      expect(cmd).toBe('load_demo_scenario');
      // The native command replaces the business tables.
      for (const name of BUSINESS_COLLECTIONS) h.adapter.tables.delete(name);
      h.adapter.put('customers', [customer('c-new')]);
      h.adapter.put('serviceDefinitions', [definition('def-1')]);
      h.adapter.put('customerServices', [service('cs-new', { customerId: 'c-new', endDate: inDays(4) })]);
      return { message: 'ok' };
    });
    const h2 = h;
    await h2.ops.loadAleppoDemoScenario();

    expect(h2.deps.invoke).toHaveBeenCalledWith('load_demo_scenario');
    expect(h2.toasts).toEqual([{ message: 'تم تحميل سيناريو حلب التجريبي بنجاح! 🎭', type: 'success', duration: undefined }]);
    expect(h.adapter.rows('notificationInstances').map((n) => n.entityId)).toEqual(['cs-new']);
    expect(h2.store.getState().customers.map((c) => c.id)).toEqual(['c-new']);
    expect(h2.store.getState().notificationInstances).toHaveLength(1);
    expect(h2.store.getState().loading).toBe(false);
  });

  test.each([
    ['Failed to lock database: poisoned lock: another task failed inside', 'حدث خطأ أثناء تحميل السيناريو التجريبي: Failed to lock database: poisoned lock: another task failed inside'],
    ['', 'حدث خطأ أثناء تحميل السيناريو التجريبي.'],
  ])('a failure %j shows its text', async (error, text) => {
    const h = storeHarness({}, { invoke: vi.fn(async () => Promise.reject(error)) });
    await h.ops.loadAleppoDemoScenario();
    expect(h.toasts).toEqual([{ message: text, type: 'error', duration: undefined }]);
    expect(consoleError).toHaveBeenCalledWith('Failed to load Aleppo demo scenario', error);
    expect(h.adapter.callsOf('getAll')).toEqual([]);
    expect(h.store.getState().loading).toBe(false);
  });
});

// ------------------------------------------------------------- backup files

describe('backup files through the store', () => {
  test('export answers the document and writes its audit row after it', async () => {
    const h = storeHarness({ customers: [customer('c1')] });
    const text = await h.ops.exportBackup();
    expect(JSON.parse(text).data.customers).toHaveLength(1);
    expect(text).toContain('\n  "appName"');
    expect(JSON.parse(text).data.auditLogs ?? []).toEqual([]);
    expect(h.adapter.rows('auditLogs')).toMatchObject([{ action: 'backup_exported', entityType: 'database', entityId: 'backup' }]);
  });

  test('import sets loading while it runs, replaces the data and reloads', async () => {
    const h = storeHarness({ customers: [customer('c-old')] });
    const loading: boolean[] = [];
    h.store.subscribe(() => loading.push(h.store.getState().loading));
    const data = Object.fromEntries(BUSINESS_COLLECTIONS.filter((n) => n !== 'exchangeRateHistory').map((n) => [n, [] as object[]]));
    data.customers = [customer('c-new')];
    const file = JSON.stringify({ appName: 'Zelvora', appVersion: '1.2.0', schemaVersion: 1, exportedAt: NOW.toISOString(), recordCounts: {}, checksum: '', data });

    expect(await h.ops.importBackup(file)).toBe(true);
    expect(h.store.getState().customers.map((c) => c.id)).toEqual(['c-new']);
    expect(loading[0]).toBe(true);
    expect(loading.at(-1)).toBe(false);
    expect(await h.ops.importBackup('not json')).toBe(false);
  });
});
