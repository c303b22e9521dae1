import { describe, expect, test } from 'vitest';
import { DEFAULT_CURRENCIES } from '../data/rules';
import { freezeDateEachTest } from '../data/testing/clock';
import { allocation, customer, obligation, payment, service } from '../data/testing/records';
import type { PaymentMade } from '../data/types';
import { markUnchanging } from '../data/rules/indexes';
import { agingReport, agingReportOf, customerStatement, forecast, forecastOf, profitAndLoss, profitAndLossOf } from './reportFigures';

// SYP listed at 130 per dollar; rows below stored 13000 when they were written.
const CURRENCIES = DEFAULT_CURRENCIES;
const made = (id: string, amountMinor: number, currencyCode: string, exchangeRate = 1): PaymentMade => ({
  id, payableId: 'b1', paymentDate: '2026-01-01', amountMinor, currencyCode, exchangeRate, paymentMethod: 'cash',
});

describe('profit and loss', () => {
  const input = {
    paymentsReceived: [payment('p1', { amountMinor: 10000, currencyCode: 'USD' }), payment('p2', { amountMinor: 650000, currencyCode: 'SYP', exchangeRate: 13000 })],
    paymentsMade: [made('m1', 2000, 'USD'), made('m2', 500, 'EUR', 0.5)],
    financialObligations: [
      obligation('o1', { amountMinor: 1300000, currencyCode: 'SYP', exchangeRate: 13000, status: 'partially_paid' }),
      obligation('o2', { amountMinor: 9999, status: 'cancelled' }),
      obligation('o3', { amountMinor: 4000, status: 'paid' }),
    ],
    paymentAllocations: [allocation('p2', 'o1', 650000)],
  };

  test('in USD: every row at its stored rate; EUR spent but not received gets no card', () => {
    expect(profitAndLoss(input, 'USD', CURRENCIES)).toEqual({
      revenues: 10000 + 5000,
      expenses: 2000 + 1000,
      net: 12000,
      uncollected: 5000,
      perCurrency: [
        { currencyCode: 'USD', receivedMinor: 10000, paidMinor: 2000 },
        { currencyCode: 'SYP', receivedMinor: 650000, paidMinor: 0 },
      ],
    });
  });

  test('in SYP: the dollar rows use the list rate, the SYP rows stay as they are', () => {
    const report = profitAndLoss(input, 'SYP', CURRENCIES);
    expect(report.revenues).toBe(10000 * 1.3 + 650000);
    expect(report.uncollected).toBe(650000);
  });
});

describe('customer statement', () => {
  const input = {
    financialObligations: [
      obligation('o1', { customerId: 'c1', issueDate: '2026-02-01', amountMinor: 1300000, currencyCode: 'SYP', exchangeRate: 13000, description: 'تصميم' }),
      obligation('o2', { customerId: 'c1', issueDate: '2026-01-10', amountMinor: 5000, description: 'استضافة' }),
      obligation('o3', { customerId: 'c1', issueDate: '2026-01-05', amountMinor: 7000, status: 'cancelled', description: 'ملغاة' }),
      obligation('o4', { customerId: 'c2', issueDate: '2026-01-05', amountMinor: 7000, description: 'عميل آخر' }),
    ],
    paymentsReceived: [
      payment('p1', { customerId: 'c1', paymentDate: '2026-02-01', amountMinor: 650000, currencyCode: 'SYP', exchangeRate: 13000, paymentMethod: 'bank_transfer' }),
      payment('p2', { customerId: 'c1', paymentDate: '2026-01-10', amountMinor: 5000, paymentMethod: 'cash' }),
    ],
    paymentAllocations: [allocation('p1', 'o1', 650000), allocation('p2', 'o2', 5000)],
  };

  test('entries by date, obligations before payments on the same day; waived ones left out', () => {
    const { entries } = customerStatement('c1', input, 'USD', CURRENCIES);
    expect(entries.map((e) => [e.date, e.kind, e.text, e.amount])).toEqual([
      ['2026-01-10', 'obligation', 'استضافة', 5000],
      ['2026-01-10', 'payment', 'دفعة مقبوضة [كاش]', 5000],
      ['2026-02-01', 'obligation', 'تصميم', 10000],
      ['2026-02-01', 'payment', 'دفعة مقبوضة [حوالة]', 5000],
    ]);
  });

  test('the balance is what stays open, at the stored rate, not today\'s list rate', () => {
    // 650000 SYP open of o1 at 13000 is 50.00 USD; at the list rate of 130 it would be 5000.00.
    expect(customerStatement('c1', input, 'USD', CURRENCIES).balance).toBe(5000);
  });

  test('an unallocated payment counts: the balance is the sum of the printed rows, billed less paid', () => {
    const withFree = {
      ...input,
      paymentsReceived: [...input.paymentsReceived, payment('p3', { customerId: 'c1', paymentDate: '2026-03-01', amountMinor: 5200, paymentMethod: 'cash' })],
    };
    const { entries, balance } = customerStatement('c1', withFree, 'USD', CURRENCIES);
    expect(balance).toBe(entries.reduce((sum, e) => sum + (e.kind === 'obligation' ? e.amount : -e.amount), 0));
    expect(balance).toBe(5000 - 5200);
  });

  test('rows converted at their stored rates add up exactly, whatever the rounding of each', () => {
    // 3 obligations of 1885 SYP at 13000: 14.5 cents each, rounded to 15 row by row.
    const rows = {
      financialObligations: [1, 2, 3].map((i) => obligation(`s${i}`, { customerId: 'c9', issueDate: `2026-01-0${i}`, amountMinor: 1885, currencyCode: 'SYP', exchangeRate: 13000 })),
      paymentsReceived: [payment('q1', { customerId: 'c9', paymentDate: '2026-01-04', amountMinor: 1885, currencyCode: 'SYP', exchangeRate: 13000 })],
      paymentAllocations: [],
    };
    const statement = customerStatement('c9', rows, 'USD', CURRENCIES);
    expect(statement.entries.map((e) => e.amount)).toEqual([15, 15, 15, 15]);
    expect(statement.balance).toBe(30);
  });
});

describe('forecast', () => {
  freezeDateEachTest(new Date(2026, 10, 15, 12));
  const services = [
    service('s-jan', { endDate: '2027-01-20' }),
    service('s-apr', { endDate: '2027-04-30' }),
    service('s-may', { endDate: '2027-05-01' }),
    service('s-prog', { status: 'in_progress', endDate: '2026-12-01' }),
    service('s-none', { endDate: '2026-11-30' }),
  ];
  const obligations = [
    obligation('o1', { customerServiceId: 's-jan', dueDate: '2026-01-20', amountMinor: 3000 }),
    obligation('o2', { customerServiceId: 's-jan', dueDate: '2026-12-20', amountMinor: 9000, status: 'cancelled' }),
    obligation('o3', { customerServiceId: 's-apr', dueDate: '2026-04-30', amountMinor: 260000, currencyCode: 'SYP', exchangeRate: 13000 }),
  ];

  test('six months across the year end, active contracts only, latest uncancelled obligation', () => {
    expect(forecast({ customerServices: services, financialObligations: obligations, serviceDefinitions: [], serviceCycles: [] }, 'USD', CURRENCIES)).toEqual([
      { year: 2026, month: 11, contracts: 1, estimate: 0 },
      { year: 2026, month: 12, contracts: 0, estimate: 0 },
      { year: 2027, month: 1, contracts: 1, estimate: 3000 },
      { year: 2027, month: 2, contracts: 0, estimate: 0 },
      { year: 2027, month: 3, contracts: 0, estimate: 0 },
      { year: 2027, month: 4, contracts: 1, estimate: 2000 },
    ]);
  });
});

describe('forecast of contracts billed beyond their end', () => {
  freezeDateEachTest(new Date(2026, 10, 15, 12));
  const monthly = { id: 'def-m', code: 'def-m', name: 'شهري', categoryId: 'c', defaultDurationValue: 1, defaultDurationUnit: 'month', createdAt: '', updatedAt: '' } as const;
  const services = [service('s-billed', { serviceDefinitionId: 'def-m', endDate: '2026-11-20' }), service('s-plain', { serviceDefinitionId: 'def-m', endDate: '2026-11-20' })];
  const obligations = [
    obligation('o1', { customerServiceId: 's-billed', issueDate: '2026-10-20', dueDate: '2026-10-20', amountMinor: 4000 }),
    // The run billed the month from 20 November on: that renewal is invoiced already.
    obligation('o2', { customerServiceId: 's-billed', type: 'recurring', issueDate: '2026-11-20', dueDate: '2026-12-20', amountMinor: 4000 }),
    obligation('o3', { customerServiceId: 's-plain', issueDate: '2026-10-20', dueDate: '2026-10-20', amountMinor: 1000 }),
  ];

  test('is expected when its billed period ends, not at its end date', () => {
    const months = forecast({ customerServices: services, financialObligations: obligations, serviceDefinitions: [monthly], serviceCycles: [] }, 'USD', CURRENCIES);
    expect(months.slice(0, 2).map((m) => [m.month, m.contracts, m.estimate])).toEqual([
      [11, 1, 1000],
      [12, 1, 4000],
    ]);
  });
});

describe('aging report', () => {
  freezeDateEachTest(new Date('2026-06-30T10:00:00Z'));
  const customers = [
    customer('c-late', { name: 'متأخر واحد', whatsappNumber: '', mobile: '0944000001' }),
    customer('c-many', { name: 'كثير الفواتير', mobile: '', secondaryPhone: '011222' }),
    customer('c-big', { name: 'مبلغ أكبر' }),
  ];
  const obligations = [
    obligation('a1', { customerId: 'c-late', dueDate: '2026-05-16', amountMinor: 1000 }),
    obligation('b1', { customerId: 'c-many', dueDate: '2026-06-20', amountMinor: 1000 }),
    obligation('b2', { customerId: 'c-many', dueDate: '2026-06-25', amountMinor: 1000 }),
    obligation('b3', { customerId: 'c-many', dueDate: '2026-06-30', amountMinor: 1300000, currencyCode: 'SYP', exchangeRate: 13000 }),
    obligation('c1', { customerId: 'c-big', dueDate: '2026-05-16', amountMinor: 5000 }),
    obligation('w1', { customerId: 'c-big', dueDate: '2026-01-01', amountMinor: 99999, status: 'cancelled' }),
  ];

  test('groups worst first, equal lateness by total; cards and closing line are the sums of the rows', () => {
    const report = agingReport({ financialObligations: obligations, paymentAllocations: [], customers }, 'USD', CURRENCIES);
    expect(report.groups.map((g) => [g.customerName, g.worstDays, g.total, g.phone])).toEqual([
      ['مبلغ أكبر', 45, 5000, '0999000000'],
      ['متأخر واحد', 45, 1000, '0944000001'],
      ['كثير الفواتير', 10, 12000, '011222'],
    ]);
    const rowSum = report.groups.flatMap((g) => g.rows).reduce((sum, r) => sum + r.converted, 0);
    expect(report.total).toBe(rowSum);
    expect(report.total).toBe(18000);
    expect(report.buckets.reduce((sum, b) => sum + b.total, 0)).toBe(report.total);
    expect(report.buckets.map((b) => [b.bucket, b.count, b.total])).toEqual([
      ['current', 1, 10000],
      ['1_30', 2, 2000],
      ['31_60', 2, 6000],
      ['61_90', 0, 0],
      ['90_plus', 0, 0],
    ]);
    expect(report.rowCount).toBe(5);
  });
});

describe('reports kept with the store\'s lists', () => {
  freezeDateEachTest(new Date(2026, 2, 1, 12));
  const mark = <T extends object>(list: T[]) => markUnchanging([...list]);
  const lists = () => ({
    paymentsReceived: mark([payment('p1', { amountMinor: 10000 })]),
    paymentsMade: mark([made('m1', 2000, 'USD')]),
    financialObligations: mark([obligation('o1', { amountMinor: 5000, dueDate: '2025-12-01', customerServiceId: 's1' })]),
    paymentAllocations: mark([allocation('p1', 'o1', 1000)]),
    customers: mark([customer('c1')]),
    customerServices: mark([service('s1', { endDate: '2026-04-10' })]),
    serviceDefinitions: mark([]),
    serviceCycles: mark([]),
  });

  type Lists = ReturnType<typeof lists>;
  const newDebt = (l: Lists): Lists => ({ ...l, financialObligations: mark([...l.financialObligations, obligation('o2', { amountMinor: 700, dueDate: '2025-11-01' })]) });
  const newContract = (l: Lists): Lists => ({ ...l, customerServices: mark([...l.customerServices, service('s2', { endDate: '2026-04-15' })]) });

  test.each([
    ['profit and loss', (l: Lists) => profitAndLossOf(l, 'USD', CURRENCIES), (l: Lists) => profitAndLoss(l, 'USD', CURRENCIES), newDebt],
    ['aging', (l: Lists) => agingReportOf(l, 'USD', CURRENCIES), (l: Lists) => agingReport(l, 'USD', CURRENCIES), newDebt],
    ['forecast', (l: Lists) => forecastOf(l, 'USD', CURRENCIES), (l: Lists) => forecast(l, 'USD', CURRENCIES), newContract],
  ])('%s: drawn again over the same lists, the same answer; over changed lists, a fresh one', (_name, kept, fresh, change) => {
    const input = lists();
    const first = kept(input);
    expect(first).toEqual(fresh(input));
    expect(kept(input)).toBe(first);
    const changed = change(input);
    expect(kept(changed)).toEqual(fresh(changed));
    expect(kept(changed)).not.toEqual(first);
  });
});
