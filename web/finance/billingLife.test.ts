// The life of subscriptions over many months, played at random: activations
// with any due date, renewals on any start, suspensions, reactivations,
// waivers and billing runs on random days, each through the same rules the
// pages use. Whatever happens, one period is billed once, and no period that
// began while a subscription was suspended is billed by a run.
// Runs under UTC and under zones far east and west of it (see package.json).
import { describe, expect, test } from 'vitest';
import { billingByService } from '../data/rules/billedUntil';
import { addDuration } from '../data/rules/duration';
import type { EntityChange } from '../data/store/appContext';
import type { Currency, CustomerService, FinancialObligation, ServiceCycle, ServiceDefinition } from '../data/types';
import {
  activationChanges,
  definitionChoice,
  renewalChanges,
  renewalDefaults,
  renewalError,
  statusTogglePatch,
  type ActivationForm,
  type RenewalForm,
} from '../subscriptions/subscriptionRules';
import { generatePeriodicInvoices } from './periodicInvoices';

/** A small seeded generator, so a failing sequence can be played again. */
function random(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    int: (from: number, to: number) => from + Math.floor(next() * (to - from + 1)),
    pick: <T,>(items: readonly T[]): T => items[Math.floor(next() * items.length)]!,
    chance: (p: number) => next() < p,
  };
}

const CURRENCIES: Currency[] = [
  { id: 'cur-usd', code: 'USD', nameArabic: 'دولار أمريكي', nameEnglish: 'US Dollar', symbol: '$', precision: 2, active: 1, exchangeRateUsd: 1 },
  { id: 'cur-syp', code: 'SYP', nameArabic: 'ليرة سورية', nameEnglish: 'Syrian Pound', symbol: 'ل.س', precision: 0, active: 1, exchangeRateUsd: 13000 },
];

const DEFINITIONS: ServiceDefinition[] = [
  ['def-month', 1, 'month'],
  ['def-quarter', 3, 'month'],
  ['def-year', 1, 'year'],
  ['def-2weeks', 2, 'week'],
  ['def-10days', 10, 'day'],
].map(([id, value, unit]) => ({
  id: String(id), code: String(id), name: String(id), categoryId: 'cat-1', billingType: 'recurring', deliveryType: 'recurring',
  defaultDurationValue: Number(value), defaultDurationUnit: unit as ServiceDefinition['defaultDurationUnit'], renewable: 1,
  createdAt: '', updatedAt: '',
}));

interface World {
  customerServices: CustomerService[];
  serviceCycles: ServiceCycle[];
  financialObligations: FinancialObligation[];
  /** Per subscription: [suspended from, active again on or '' while still suspended, step of the suspension]. */
  suspensions: Map<string, Array<[string, string, number]>>;
  /** The invoices the runs made, with the step of their run. */
  runMade: Map<string, number>;
}

function apply(world: World, changes: readonly EntityChange[]): void {
  for (const change of changes) {
    const list = (world as unknown as Record<string, Array<Record<string, unknown>>>)[change.collection]!;
    if (change.kind === 'create') list.push({ ...change.record });
    else {
      const index = list.findIndex((row) => row.id === change.id);
      list[index] = { ...list[index], ...change.patch };
    }
  }
}

function billingOf(world: World) {
  return billingByService({ ...world, serviceDefinitions: DEFINITIONS });
}

/**
 * The days a bill covers, written out here rather than taken from the rule under
 * test: from its issue date to the latest of its due date, one period later and
 * its cycle's end.
 */
function covered(o: FinancialObligation, definition: ServiceDefinition, cycleEnd: string | undefined): { from: string; to: string } {
  const ends = [o.dueDate, addDuration(o.issueDate, Number(definition.defaultDurationValue), String(definition.defaultDurationUnit)), cycleEnd ?? ''];
  return { from: o.issueDate, to: ends.sort().at(-1)! };
}

/** Each subscription's unwaived bills whose periods overlap, as "a ∩ b" texts. */
function overlaps(world: World): string[] {
  const found: string[] = [];
  const cycleEnd = new Map(world.serviceCycles.map((c) => [c.id, c.endDate]));
  for (const service of world.customerServices) {
    const definition = DEFINITIONS.find((d) => d.id === service.serviceDefinitionId)!;
    const spans = world.financialObligations
      .filter((o) => o.customerServiceId === service.id && o.status !== 'cancelled')
      .map((o) => ({ id: o.id, ...covered(o, definition, o.serviceCycleId ? cycleEnd.get(o.serviceCycleId) : undefined) }));
    for (let i = 0; i < spans.length; i++) {
      for (let j = i + 1; j < spans.length; j++) {
        const a = spans[i]!;
        const b = spans[j]!;
        if (a.from < b.to && b.from < a.to) found.push(`${a.id} [${a.from}, ${a.to}) ∩ ${b.id} [${b.from}, ${b.to})`);
      }
    }
  }
  return found;
}

/**
 * Invoices of later runs whose period began on a day their subscription was
 * suspended. (A run earlier on the day of a suspension billed a period begun
 * while the subscription was still active.)
 */
function billedWhileSuspended(world: World): string[] {
  return world.financialObligations
    .filter((o) => world.runMade.has(o.id))
    .filter((o) =>
      (world.suspensions.get(String(o.customerServiceId)) ?? []).some(
        ([from, to, step]) => world.runMade.get(o.id)! > step && o.issueDate >= from && (to === '' || o.issueDate < to),
      ),
    )
    .map((o) => `${o.id} issued ${o.issueDate}`);
}

function play(seed: number): { world: World; log: string[] } {
  const rnd = random(seed);
  const world: World = { customerServices: [], serviceCycles: [], financialObligations: [], suspensions: new Map(), runMade: new Map() };
  let step = 0;
  const log: string[] = [];
  let day = rnd.pick(['2026-01-31', '2026-01-15', '2026-02-28', '2025-12-30']);
  const stamp = () => `${day}T09:00:00.000Z`;

  const activate = () => {
    const definition = rnd.pick(DEFINITIONS);
    const choice = definitionChoice(definition, day);
    const form: ActivationForm = {
      customerId: 'cust-1', definitionId: definition.id, title: `اشتراك ${world.customerServices.length + 1}`, description: '',
      startDate: day, endDate: '', employee: '', values: {}, bill: true, amountText: String(rnd.int(1, 500)),
      currencyCode: rnd.pick(['USD', 'SYP']), rateText: '', dueDate: '', ...choice,
    };
    // The user may choose any due date, before the period ends or after it.
    form.dueDate = rnd.pick(['', addDuration(day, rnd.int(-3, 45), 'day'), form.endDate]);
    if (rnd.chance(0.2)) form.endDate = '';
    apply(world, activationChanges(form, CURRENCIES, day, stamp()));
    log.push(`${day} activate ${definition.id} due ${form.dueDate || '-'} end ${form.endDate || '-'}`);
  };

  const renew = (service: CustomerService) => {
    const billing = billingOf(world).get(service.id)!;
    const defaults = renewalDefaults(billing, day);
    const start = rnd.pick([
      defaults.startDate,
      day,
      addDuration(day, rnd.int(1, 60), 'day'),
      billing.billedUntil ? addDuration(billing.billedUntil, -rnd.int(1, 20), 'day') : day,
    ]);
    const form: RenewalForm = {
      ...defaults,
      startDate: start,
      endDate: rnd.pick(['', addDuration(start, billing.period.value * rnd.int(1, 3), billing.period.unit), addDuration(start, rnd.int(1, 50), 'day')]),
      costText: String(rnd.int(1, 500)),
      dueDate: rnd.pick(['', addDuration(start, rnd.int(-5, 40), 'day')]),
      notes: '',
    };
    const refusal = renewalError(form, CURRENCIES, billing.billedUntil);
    if (billing.billedUntil && start < billing.billedUntil) {
      expect(refusal).toContain('مفوتر حتى');
      log.push(`${day} renewal from ${start} refused (billed until ${billing.billedUntil})`);
      return;
    }
    expect(refusal).toBe('');
    const wasStopped = service.status === 'suspended';
    apply(world, renewalChanges(service, world.serviceCycles, form, CURRENCIES, stamp(), day).changes);
    if (wasStopped) world.suspensions.get(service.id)!.at(-1)![1] = day;
    log.push(`${day} renew ${service.id} from ${start} to ${form.endDate || '-'} due ${form.dueDate || '-'}`);
  };

  const toggle = (service: CustomerService) => {
    const patch = statusTogglePatch(service, day);
    apply(world, [{ kind: 'update', collection: 'customerServices', id: service.id, patch }]);
    const spans = world.suspensions.get(service.id) ?? [];
    world.suspensions.set(service.id, spans);
    if (patch.status === 'suspended') spans.push([day, '', step]);
    else spans.at(-1)![1] = day;
    log.push(`${day} ${patch.status} ${service.id}`);
  };

  const waive = (service: CustomerService) => {
    const open = world.financialObligations.filter((o) => o.customerServiceId === service.id && o.status !== 'cancelled');
    if (open.length === 0) return;
    const chosen = rnd.pick(open);
    apply(world, [{ kind: 'update', collection: 'financialObligations', id: chosen.id, patch: { status: 'cancelled' } }]);
    log.push(`${day} waive ${chosen.id} (${chosen.type} ${chosen.issueDate}→${chosen.dueDate})`);
  };

  const run = () => {
    const { invoices } = generatePeriodicInvoices({ ...world, serviceDefinitions: DEFINITIONS, currencies: CURRENCIES }, rnd.pick([1, 1, 1, 2, 3]), {
      now: new Date(stamp()),
      today: day,
    });
    for (const invoice of invoices) world.runMade.set(invoice.id, step);
    apply(world, invoices.map((record) => ({ kind: 'create', collection: 'financialObligations', record: { ...record } })));
    log.push(`${day} run: ${invoices.map((i) => `${i.customerServiceId} ${i.issueDate}→${i.dueDate}`).join(', ') || 'nothing'}`);
  };

  activate();
  const steps = rnd.int(10, 40);
  for (step = 1; step <= steps; step++) {
    day = addDuration(day, rnd.pick([0, 1, 3, 10, 17, 30, 31, 45, 90]), 'day');
    const service = rnd.pick(world.customerServices);
    const action = rnd.pick(['run', 'run', 'run', 'renew', 'toggle', 'toggle', 'waive', 'activate']);
    if (action === 'activate' && world.customerServices.length < 3) activate();
    else if (action === 'renew') renew(service);
    else if (action === 'toggle') toggle(service);
    else if (action === 'waive' && rnd.chance(0.5)) waive(service);
    else run();
  }
  return { world, log };
}

describe('random lives of subscriptions', () => {
  test('no two unwaived bills of one subscription cover the same day; no run bills a period begun while suspended', () => {
    let invoicesMade = 0;
    let billedAfterReactivation = 0;
    for (let seed = 1; seed <= 400; seed++) {
      const { world, log } = play(seed);
      const faults = [...overlaps(world), ...billedWhileSuspended(world)];
      if (faults.length > 0) throw new Error(`seed ${seed}:\n${faults.join('\n')}\n--\n${log.join('\n')}`);
      invoicesMade += world.runMade.size;
      billedAfterReactivation += world.customerServices.filter((s) => s.reactivationDate && world.financialObligations.some((o) => world.runMade.has(o.id) && o.customerServiceId === s.id && o.issueDate >= String(s.reactivationDate))).length;
    }
    // The sequences did exercise what they check.
    expect(invoicesMade).toBeGreaterThan(500);
    expect(billedAfterReactivation).toBeGreaterThan(20);
  });
});
