import { describe, expect, test } from 'vitest';
import { freezeDateEachTest } from '../data/testing/clock';
import { allocation, customer, obligation, payment, service } from '../data/testing/records';
import { markUnchanging } from '../data/rules/indexes';
import { computeDashboardFigures, dashboardFiguresOf, type DashboardInput } from './dashboardFigures';

const NOW = new Date('2026-03-15T10:00:00.000Z');
freezeDateEachTest(NOW);

const EMPTY: DashboardInput = {
  customers: [], customerServices: [], tasks: [], financialObligations: [], paymentAllocations: [],
  companyPayables: [], paymentsMade: [], paymentsReceived: [], serviceDefinitions: [], serviceCycles: [],
};

function figures(input: Partial<DashboardInput>) {
  return computeDashboardFigures({ ...EMPTY, ...input }, NOW.getTime());
}

describe('service counters', () => {
  test.each([
    ['active, ends today', { status: 'active', endDate: '2026-03-15' }, { activeServices: 1, endingSoon: 1, expired: 0 }],
    ['in progress, ends on the 30th day', { status: 'in_progress', endDate: '2026-04-14' }, { activeServices: 1, endingSoon: 1, expired: 0 }],
    ['active, ends on the 31st day', { status: 'active', endDate: '2026-04-15' }, { activeServices: 1, endingSoon: 0, expired: 0 }],
    ['active, ended yesterday (nothing writes "expired")', { status: 'active', endDate: '2026-03-14' }, { activeServices: 1, endingSoon: 0, expired: 1 }],
    ['status expired', { status: 'expired', endDate: '2026-01-01' }, { activeServices: 0, endingSoon: 0, expired: 1 }],
    ['suspended, ending soon', { status: 'suspended', endDate: '2026-03-20' }, { activeServices: 0, endingSoon: 0, expired: 0 }],
    ['active, no end date', { status: 'active', endDate: null }, { activeServices: 1, endingSoon: 0, expired: 0 }],
  ] as const)('%s', (_name, fields, expected) => {
    expect(figures({ customerServices: [service('s', fields)] })).toMatchObject(expected);
  });
});

describe('a service billed beyond its end date', () => {
  const billed = (issueDate: string, dueDate: string) =>
    obligation('o1', { customerServiceId: 's', type: 'recurring', issueDate, dueDate, status: 'paid' });
  test.each([
    // Ended on 10 March on paper; billed through 10 April: running, ending soon.
    ['billed into the next month', '2026-03-10', ['2026-03-10', '2026-04-10'], { activeServices: 1, endingSoon: 1, expired: 0 }],
    ['billed beyond the next 30 days', '2026-03-10', ['2026-04-20', '2026-05-20'], { activeServices: 1, endingSoon: 0, expired: 0 }],
    ['billed, but less far than its end date', '2026-03-20', ['2026-02-01', '2026-03-01'], { activeServices: 1, endingSoon: 1, expired: 0 }],
    ['billed until before today: expired', '2026-03-10', ['2026-02-12', '2026-03-12'], { activeServices: 1, endingSoon: 0, expired: 1 }],
  ] as const)('%s', (_name, endDate, [issue, due], expected) => {
    expect(figures({ customerServices: [service('s', { endDate })], financialObligations: [billed(issue, due)] })).toMatchObject(expected);
  });
});

test('overdue tasks: open and due before today only', () => {
  const tasks = [
    { status: 'in_progress', dueDate: '2026-03-14' },
    { status: 'todo', dueDate: '2026-03-15' },
    { status: 'completed', dueDate: '2026-01-01' },
    { status: 'cancelled', dueDate: '2026-01-01' },
    { status: 'review', dueDate: '2025-12-31' },
  ] as DashboardInput['tasks'];
  expect(figures({ tasks }).overdueTasks).toBe(2);
});

test('active customers count only status active', () => {
  const customers = [customer('a'), customer('b', { status: 'archived' }), customer('c', { status: 'inactive' })];
  expect(figures({ customers }).activeCustomers).toBe(1);
});

test('receivable: open remainders per currency; settled, over-allocated and third currencies kept apart', () => {
  const obligations = [
    obligation('o1', { amountMinor: 10000, currencyCode: 'USD', status: 'partially_paid' }),
    obligation('o2', { amountMinor: 5000, currencyCode: 'USD', status: 'overdue' }),
    obligation('o3', { amountMinor: 9000, currencyCode: 'USD', status: 'paid' }),
    obligation('o4', { amountMinor: 9000, currencyCode: 'USD', status: 'cancelled' }),
    obligation('o5', { amountMinor: 1000, currencyCode: 'USD', status: 'pending' }),
    obligation('o6', { amountMinor: 650000, currencyCode: 'SYP', status: 'pending' }),
    obligation('o7', { amountMinor: 300, currencyCode: 'EUR', status: 'pending' }),
  ];
  const allocations = [allocation('p1', 'o1', 2500), allocation('p2', 'o1', 500), allocation('p3', 'o5', 1500)];
  expect(figures({ financialObligations: obligations, paymentAllocations: allocations }).receivable).toEqual({
    USD: 7000 + 5000,
    SYP: 650000,
    EUR: 300,
  });
});

test('payable: open remainders after payments made', () => {
  const payables = [
    { id: 'b1', status: 'partially_paid', amountMinor: 20000, currencyCode: 'USD' },
    { id: 'b2', status: 'paid', amountMinor: 7000, currencyCode: 'USD' },
    { id: 'b3', status: 'pending', amountMinor: 100000, currencyCode: 'SYP' },
  ];
  const made = [
    { payableId: 'b1', amountMinor: 5000, currencyCode: 'USD', paymentDate: '2026-03-01' },
    { payableId: 'b2', amountMinor: 1000, currencyCode: 'USD', paymentDate: '2026-03-01' },
  ];
  expect(figures({ companyPayables: payables, paymentsMade: made }).payable).toEqual({ USD: 15000, SYP: 100000 });
});

test('cash of the last 30 days: 29 days ago and future dates count, 30 days ago and unreadable dates do not', () => {
  const received = [
    payment('r1', { paymentDate: '2026-02-14', amountMinor: 1 }),
    payment('r2', { paymentDate: '2026-02-13', amountMinor: 10 }),
    payment('r3', { paymentDate: '2026-04-01', amountMinor: 100 }),
    payment('r4', { paymentDate: 'غير معروف', amountMinor: 1000 }),
    payment('r5', { paymentDate: '2026-03-15', amountMinor: 5, currencyCode: 'SYP' }),
  ];
  expect(figures({ paymentsReceived: received }).cashIn).toEqual({ USD: 101, SYP: 5 });
});

describe('figures kept with the store\'s lists', () => {
  const lists = (): DashboardInput =>
    Object.fromEntries(
      Object.entries({
        ...EMPTY,
        customers: [customer('c1')],
        financialObligations: [obligation('o1', { amountMinor: 5000 })],
        paymentsReceived: [payment('p1', { paymentDate: '2026-02-14', amountMinor: 700 }), payment('p2', { paymentDate: '2026-02-13', amountMinor: 1 })],
      }).map(([name, list]) => [name, markUnchanging([...list])]),
    ) as unknown as DashboardInput;
  const at = (iso: string) => Date.parse(iso);

  test('the same lists on the same day answer the figures worked out before; a new list or another day works them out again', () => {
    const input = lists();
    const first = dashboardFiguresOf(input, at('2026-03-15T10:00:00.000Z'));
    expect(first).toEqual(computeDashboardFigures(input, at('2026-03-15T10:00:00.000Z')));
    expect(dashboardFiguresOf(input, at('2026-03-15T23:59:59.999Z'))).toBe(first);

    const reloaded = { ...input, paymentsReceived: markUnchanging([...input.paymentsReceived, payment('p3', { paymentDate: '2026-03-01', amountMinor: 50 })]) };
    expect(dashboardFiguresOf(reloaded, at('2026-03-15T11:00:00.000Z')).cashIn).toEqual({ USD: 750 });
    // The next day the payment of 14 February has left the 30 days.
    expect(dashboardFiguresOf(reloaded, at('2026-03-16T09:00:00.000Z')).cashIn).toEqual({ USD: 50 });
  });

  test('at the very millisecond of midnight the wider cash window is not kept for the rest of the day', () => {
    const input = lists();
    expect(dashboardFiguresOf(input, at('2026-03-15T00:00:00.000Z')).cashIn).toEqual({ USD: 701 });
    expect(dashboardFiguresOf(input, at('2026-03-15T00:00:00.001Z')).cashIn).toEqual({ USD: 700 });
  });
});
