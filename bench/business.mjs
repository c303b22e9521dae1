// A busy shop's data after a few years, for the benchmarks: at scale 1, 10,000
// customers, 50,000 obligations, 50,000 payments and 100,000 audit rows, with
// the services, cycles, tasks, payables, reminders and logs such a shop has.
// Dates are counted from today, so that what is due or expiring stays the same
// whatever day a benchmark runs. Deterministic for a given scale.
//   import { businessData } from './business.mjs';  businessData(2)  // twice the size
//   node bench/business.mjs <scale> | sqlite3 <database>   puts it into a database the program made

const DAY = 86_400_000;

function generator(seedValue) {
  let seed = seedValue;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  return { random, int: (n) => Math.floor(random() * n), pick: (list) => list[Math.floor(random() * list.length)] };
}

/** Every business list of the store, at `scale` times the base size. */
export function businessData(scale = 1, now = Date.now()) {
  const { random, int, pick } = generator(20_240_601 + scale);
  const today = Math.floor(now / DAY) * DAY;
  const day = (offset) => new Date(today + offset * DAY).toISOString().slice(0, 10);
  const stamp = (offset) => new Date(today + offset * DAY + 36_000_000).toISOString();

  const CUSTOMERS = 10_000 * scale;
  const SERVICES = 15_000 * scale;
  const OBLIGATIONS = 50_000 * scale;
  const PAYMENTS = 50_000 * scale;
  const AUDIT = 100_000 * scale;
  const TASKS = 3_000 * scale;
  const PAYABLES = 2_000 * scale;
  const LOGS = 10_000 * scale;

  const cities = ['حلب', 'دمشق', 'حمص', 'اللاذقية', 'حماة'];
  const customers = Array.from({ length: CUSTOMERS }, (_, i) => {
    const n = i + 1;
    const company = n % 3 === 0;
    return {
      id: `cust-${n}`,
      customerCode: `CUST-${String(10000 + n)}`,
      customerType: company ? 'company' : 'individual',
      name: `${pick(['أحمد', 'محمد', 'سارة', 'ليلى', 'عمر', 'رنا', 'خالد', 'هبة'])} ${pick(['الحلبي', 'الشامي', 'العلي', 'الخطيب', 'النجار'])} ${n}`,
      companyName: company ? `شركة النور للتجارة ${n}` : null,
      mobile: `09${String(30000000 + n).padStart(8, '0')}`,
      whatsappNumber: n % 2 === 0 ? `9639${String(30000000 + n).padStart(8, '0')}` : null,
      email: n % 4 === 0 ? `client${n}@example.sy` : null,
      country: 'سوريا',
      city: pick(cities),
      address: `شارع ${n % 97}، بناء ${n % 13}`,
      preferredContactChannel: pick(['whatsapp', 'phone', 'email']),
      status: n % 20 === 0 ? 'archived' : 'active',
      notes: n % 7 === 0 ? 'ملاحظة عن العميل' : null,
      createdAt: stamp(-1100 + (i % 1000)),
      updatedAt: stamp(-100 + (i % 90)),
      archivedAt: n % 20 === 0 ? stamp(-30) : null,
    };
  });

  const serviceCategories = [
    ['cat-hosting', 'استضافة وسيرفرات'],
    ['cat-web', 'تطوير مواقع'],
    ['cat-marketing', 'تسويق رقمي'],
    ['cat-support', 'دعم فني'],
    ['cat-design', 'تصميم'],
  ].map(([id, name]) => ({ id, name, description: null, createdAt: stamp(-1200) }));
  const units = [['month', 1], ['month', 3], ['month', 6], ['year', 1], ['year', 2], ['week', 2]];
  const serviceDefinitions = Array.from({ length: 12 }, (_, i) => {
    const [unit, value] = units[i % units.length];
    return {
      id: `def-${i + 1}`,
      code: `def-${i + 1}`,
      name: `خدمة ${['استضافة', 'دومين', 'صيانة', 'تسويق', 'تصميم', 'دعم'][i % 6]} ${i + 1}`,
      categoryId: serviceCategories[i % serviceCategories.length].id,
      description: null,
      deliveryType: i % 4 === 3 ? 'project' : 'recurring',
      billingType: i % 4 === 3 ? 'fixed' : 'recurring',
      defaultDurationValue: value,
      defaultDurationUnit: unit,
      renewable: i % 4 === 3 ? 0 : 1,
      defaultStatus: 'active',
      active: 1,
      customFields: i % 3 === 0 ? JSON.stringify([{ id: 'f1', name: 'domain', label: 'النطاق', type: 'text', required: false, options: [] }]) : null,
      createdAt: stamp(-1200),
      updatedAt: stamp(-1200),
    };
  });

  // Services: most running, a fifth expired, some suspended; ends spread over
  // three years back and one ahead (a few dozen end in any month).
  const customerServices = [];
  const serviceCycles = [];
  for (let i = 0; i < SERVICES; i++) {
    const n = i + 1;
    const customer = customers[(i * 7) % CUSTOMERS];
    const definition = serviceDefinitions[i % serviceDefinitions.length];
    const r = random();
    const status = r < 0.6 ? 'active' : r < 0.7 ? 'in_progress' : r < 0.9 ? 'expired' : 'suspended';
    const end = status === 'expired' ? -int(1000) - 1 : int(400) - 20;
    const start = end - 365;
    customerServices.push({
      id: `cs-${n}`,
      customerId: customer.id,
      serviceDefinitionId: definition.id,
      title: `${definition.name} — ${customer.name}`,
      orderDate: day(start - 3),
      startDate: day(start),
      endDate: i % 25 === 0 ? null : day(end),
      status,
      renewalStatus: 'pending',
      renewable: definition.renewable,
      assignedEmployeeName: pick(['سامر', 'نور', 'رامي', 'دانة']),
      customFieldValues: definition.customFields ? JSON.stringify({ domain: `site${n}.sy` }) : null,
      createdAt: stamp(start - 3),
      updatedAt: stamp(start),
      archivedAt: null,
    });
    serviceCycles.push({
      id: `cyc-${n}`,
      customerServiceId: `cs-${n}`,
      cycleNumber: 1,
      startDate: day(start),
      endDate: day(end),
      status: status === 'expired' ? 'expired' : 'active',
      renewalDecision: 'pending',
      previousCycleId: null,
      notes: null,
      createdAt: stamp(start),
    });
  }

  // Obligations over three years: the older ones mostly paid, the last months
  // partly open; a few due in the coming weeks.
  const financialObligations = [];
  for (let i = 0; i < OBLIGATIONS; i++) {
    const n = i + 1;
    const service = customerServices[i % SERVICES];
    const due = -Math.floor(1095 * (1 - (i / OBLIGATIONS) ** 0.8)) + int(40) - 5;
    const r = random();
    const open = due > -60 ? 0.5 : 0.12;
    const status = r < open * 0.6 ? 'pending' : r < open * 0.8 ? 'overdue' : r < open ? 'partially_paid' : r < open + 0.02 ? 'cancelled' : 'paid';
    const syp = n % 3 === 0;
    financialObligations.push({
      id: `ob-${n}`,
      customerId: service.customerId,
      customerServiceId: service.id,
      serviceCycleId: `cyc-${(i % SERVICES) + 1}`,
      type: pick(['recurring', 'recurring', 'setup', 'fixed']),
      description: `فاتورة ${service.title} رقم ${n}`,
      amountMinor: syp ? (50 + int(2000)) * 1000 : 1000 + int(50_000),
      currencyCode: syp ? 'SYP' : 'USD',
      exchangeRate: syp ? 13000 : 1,
      issueDate: day(due - 30),
      dueDate: day(due),
      status,
      notes: null,
      createdAt: stamp(due - 30),
      updatedAt: stamp(due),
    });
  }

  // Payments: each settles (or half-settles) an obligation of its customer.
  const paymentsReceived = [];
  const paymentAllocations = [];
  let settling = 0;
  for (let i = 0; i < PAYMENTS; i++) {
    const n = i + 1;
    let obligation;
    for (let tries = 0; tries < OBLIGATIONS; tries++) {
      obligation = financialObligations[settling++ % OBLIGATIONS];
      if (obligation.status === 'paid' || obligation.status === 'partially_paid') break;
    }
    const part = obligation.status === 'paid' ? obligation.amountMinor : Math.floor(obligation.amountMinor / 2);
    const date = obligation.dueDate;
    paymentsReceived.push({
      id: `pay-${n}`,
      customerId: obligation.customerId,
      paymentDate: date,
      amountMinor: part,
      currencyCode: obligation.currencyCode,
      exchangeRate: obligation.exchangeRate,
      paymentMethod: pick(['cash', 'bank_transfer', 'hawala']),
      referenceNumber: n % 2 === 0 ? `REF-${n}` : null,
      notes: null,
      createdAt: `${date}T12:00:00.000Z`,
    });
    paymentAllocations.push({
      id: `alloc-${n}`,
      paymentId: `pay-${n}`,
      obligationId: obligation.id,
      allocatedAmountMinor: part,
      allocationDate: date,
      createdAt: `${date}T12:00:00.000Z`,
    });
  }

  const companyPayables = [];
  const paymentsMade = [];
  for (let i = 0; i < PAYABLES; i++) {
    const n = i + 1;
    const due = -int(1000) + 30;
    const paid = due < -30 && random() < 0.85;
    const syp = n % 4 === 0;
    companyPayables.push({
      id: `payable-${n}`,
      payeeName: 'مزوّد السيرفرات',
      category: pick(['hosting', 'payroll', 'marketing', 'admin']),
      customerId: null,
      customerServiceId: null,
      description: `مصروف تشغيلي رقم ${n}`,
      amountMinor: syp ? (100 + int(5000)) * 1000 : 2000 + int(200_000),
      currencyCode: syp ? 'SYP' : 'USD',
      exchangeRate: syp ? 13000 : 1,
      issueDate: day(due - 15),
      dueDate: day(due),
      status: paid ? 'paid' : 'pending',
      notes: null,
      createdAt: stamp(due - 15),
      updatedAt: stamp(due),
    });
    if (paid) {
      const payable = companyPayables[i];
      paymentsMade.push({
        id: `paymade-${n}`,
        payableId: payable.id,
        paymentDate: payable.dueDate,
        amountMinor: payable.amountMinor,
        currencyCode: payable.currencyCode,
        exchangeRate: payable.exchangeRate,
        paymentMethod: 'bank_transfer',
        referenceNumber: null,
        notes: null,
        createdAt: stamp(due),
      });
    }
  }

  const tasks = Array.from({ length: TASKS }, (_, i) => {
    const n = i + 1;
    const due = int(400) - 300;
    const status = due < -30 ? pick(['completed', 'completed', 'completed', 'cancelled', 'in_progress']) : pick(['new', 'in_progress', 'awaiting_customer', 'completed']);
    return {
      id: `task-${n}`,
      title: `مهمة متابعة رقم ${n}`,
      description: null,
      customerId: customers[(i * 3) % CUSTOMERS].id,
      customerServiceId: customerServices[i % SERVICES].id,
      priority: pick(['low', 'medium', 'high', 'urgent']),
      status,
      progress: status === 'completed' ? 100 : int(90),
      startDate: day(due - 10),
      dueDate: day(due),
      completedAt: status === 'completed' ? stamp(due) : null,
      checklist: JSON.stringify([{ text: 'تواصل مع العميل', done: status === 'completed' }]),
      recurring: 0,
      assignedEmployeeName: pick(['سامر', 'نور', 'رامي', 'دانة']),
      createdAt: stamp(due - 10),
      updatedAt: stamp(due),
    };
  });

  const currencies = [
    { id: 'USD', code: 'USD', nameArabic: 'دولار أمريكي', nameEnglish: 'US Dollar', symbol: '$', precision: 2, active: 1, isDefault: 1, exchangeRateUsd: 1 },
    { id: 'SYP', code: 'SYP', nameArabic: 'ليرة سورية', nameEnglish: 'Syrian Pound', symbol: 'ل.س', precision: 0, active: 1, isDefault: 0, exchangeRateUsd: 13000 },
  ];
  const rule = (id, entityType, eventType, daysOffset, priority, messageTemplateId) => ({ id, entityType, eventType, daysOffset, priority, active: 1, messageTemplateId });
  const notificationRules = [
    rule('rule-srv-30', 'customer_service', 'expiry', 30, 'normal', 'tmpl-host-expiry'),
    rule('rule-srv-7', 'customer_service', 'expiry', 7, 'high', 'tmpl-host-expiry'),
    rule('rule-srv-0', 'customer_service', 'expiry', 0, 'urgent', 'tmpl-host-expiry'),
    rule('rule-ob-3', 'financial_obligation', 'due', 3, 'normal', 'tmpl-payment-demand'),
    rule('rule-ob-0', 'financial_obligation', 'due', 0, 'high', 'tmpl-payment-demand'),
  ];
  const messageTemplates = [
    { id: 'tmpl-host-expiry', name: 'إنذار اقتراب انتهاء الخدمة السحابية', subject: null, body: 'عزيزنا العميل {{customerName}}،\n\nنود إعلامك بأن خدمة ({{serviceName}}) ستنتهي خلال {{daysRemaining}} أيام (تاريخ الانتهاء: {{endDate}}).\n\nنورفكس لابز', createdAt: stamp(-1200) },
    { id: 'tmpl-payment-demand', name: 'طلب دفعة مستحقة الدفع', subject: null, body: 'السيد/الشركة: {{customerName}} المحترم،\n\n- القيمة: {{amountDue}}\n- تاريخ الاستحقاق: {{endDate}}\n\nنورفكس لابز', createdAt: stamp(-1200) },
  ];

  // Reminders already worked off over the years: one per paid obligation, most
  // sent, some skipped. The open ones have none yet, so the first scan makes them.
  const notificationInstances = [];
  for (const obligation of financialObligations) {
    if (obligation.status !== 'paid') continue;
    const n = notificationInstances.length + 1;
    notificationInstances.push({
      id: `notif-hist-${n}`,
      uniqueKey: `ob-${obligation.id}-due-${obligation.dueDate}`,
      ruleId: 'rule-ob-0',
      entityType: 'financial_obligation',
      entityId: obligation.id,
      entityLabel: obligation.description,
      title: `استحقاق مالي متأخر: ${obligation.description}`,
      message: `تطالبكم نورفكس بدفع المستحق في تاريخ ${obligation.dueDate}.`,
      dueDate: obligation.dueDate,
      priority: 'high',
      status: n % 5 === 0 ? 'cancelled' : 'completed',
      createdAt: `${obligation.dueDate}T08:00:00.000Z`,
    });
  }

  const communicationLogs = Array.from({ length: LOGS }, (_, i) => {
    const instance = notificationInstances[i % notificationInstances.length];
    const obligation = financialObligations[Number(instance.entityId.slice(3)) - 1];
    return {
      id: `commlog-${i + 1}`,
      customerId: obligation.customerId,
      customerServiceId: null,
      notificationId: instance.id,
      channel: 'whatsapp',
      direction: 'outbound',
      subject: null,
      message: `مرحباً، نذكركم بالفاتورة ${obligation.description}.`,
      communicationDate: instance.createdAt,
      result: 'sent',
      nextFollowUpDate: null,
      notes: null,
      createdAt: instance.createdAt,
    };
  });

  const auditLogs = Array.from({ length: AUDIT }, (_, i) => {
    const customer = customers[i % CUSTOMERS];
    const body = JSON.stringify({ id: customer.id, name: customer.name, mobile: customer.mobile, status: 'active' });
    const action = ['create', 'update', 'update', 'update', 'create', 'archive', 'create', 'update', 'delete', 'create'][i % 10];
    return {
      id: `audit-${1_600_000_000_000 + i}-b${i % 97}`,
      action,
      entityType: 'customers',
      entityId: customer.id,
      entityLabel: customer.name,
      previousData: action === 'create' ? '' : body,
      newData: action === 'delete' ? '' : body,
      timestamp: new Date(today - (AUDIT - i) * 900_000).toISOString(),
      notes: 'تعديل بيانات العميل',
    };
  });

  const exchangeRateHistory = Array.from({ length: 36 }, (_, i) => ({
    id: `rate-${i + 1}`,
    baseCurrency: 'USD',
    targetCurrency: 'SYP',
    rate: 12000 + i * 30,
    source: 'manual',
    effectiveDate: day(-1080 + i * 30),
    createdAt: stamp(-1080 + i * 30),
  }));

  return {
    customers,
    serviceCategories,
    serviceDefinitions,
    customerServices,
    serviceCycles,
    tasks,
    currencies,
    financialObligations,
    paymentsReceived,
    paymentAllocations,
    companyPayables,
    paymentsMade,
    notificationRules,
    notificationInstances,
    messageTemplates,
    communicationLogs,
    auditLogs,
    exchangeRateHistory,
  };
}

/** A value as an SQL literal: text quoted, numbers as they are, booleans as 0/1, objects as their JSON. */
function literal(value) {
  if (value === null || value === undefined) return 'NULL';
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : 'NULL';
  if (typeof value === 'boolean') return value ? '1' : '0';
  const text = typeof value === 'string' ? value : JSON.stringify(value);
  return `'${text.replaceAll("'", "''")}'`;
}

/** Writes the lists as SQL (one transaction) to `write`; each row replaces one with its key. */
export function writeSql(data, write) {
  write('BEGIN;\n');
  for (const [table, rows] of Object.entries(data)) {
    for (let from = 0; from < rows.length; from += 500) {
      const chunk = rows.slice(from, from + 500);
      const columns = Object.keys(chunk[0]);
      const values = chunk.map((row) => `(${columns.map((column) => literal(row[column])).join(',')})`);
      write(`INSERT OR REPLACE INTO ${table} (${columns.join(',')}) VALUES\n${values.join(',\n')};\n`);
    }
  }
  write('COMMIT;\n');
}

if (import.meta.url === `file://${process.argv[1]}`) {
  // node bench/business.mjs <scale>   writes the SQL to standard output
  const scale = Number(process.argv[2] ?? '1');
  const out = [];
  let size = 0;
  const flush = () => {
    process.stdout.write(out.join(''));
    out.length = 0;
    size = 0;
  };
  writeSql(businessData(scale), (text) => {
    out.push(text);
    size += text.length;
    if (size > 8_000_000) flush();
  });
  flush();
}
