import { describe, expect, test } from 'vitest';
import type { Task } from '../data/types';
import {
  boardPriorityChip,
  newTaskRecord,
  stageWord,
  steppedStatus,
  tablePriorityChip,
  taskFormError,
  taskFormFields,
  taskMatches,
  type TaskForm,
} from './taskRules';

describe('one-step moves', () => {
  test.each([
    ['new', 1, 'in_progress'],
    ['in_progress', 1, 'awaiting_customer'],
    ['awaiting_customer', 1, 'completed'],
    ['completed', 1, 'cancelled'],
    ['cancelled', 1, null],
    ['cancelled', -1, 'completed'],
    ['completed', -1, 'awaiting_customer'],
    ['in_progress', -1, 'new'],
    ['new', -1, null],
    ['on_hold', 1, null],
    [undefined, -1, null],
  ] as const)('%s by %d → %s', (status, direction, expected) => {
    expect(steppedStatus(status, direction)).toBe(expected);
  });
});

describe('priority chips', () => {
  test.each([
    ['low', 'منخفض', 'عادية'],
    ['medium', 'متوسط', 'عادية'],
    ['high', 'عالي', 'عالية'],
    ['urgent', 'عاجل جداً', 'عاجل جداً'],
    ['normal', 'منخفض', 'عادية'],
    ['whatever', 'منخفض', 'عادية'],
    [undefined, 'منخفض', 'عادية'],
  ])('%s shows %s on the board and %s in the table', (priority, board, table) => {
    expect(boardPriorityChip(priority).label).toBe(board);
    expect(tablePriorityChip(priority).label).toBe(table);
  });
});

test.each([
  ['new', 'جديد'],
  ['in_progress', 'قيد'],
  ['awaiting_customer', 'بانتظار'],
  ['completed', 'مكتمل'],
  ['cancelled', 'ملغي'],
  ['archived', ''],
])('the table names the stage %s by %j', (status, word) => {
  expect(stageWord(status)).toBe(word);
});

describe('search', () => {
  const names = new Map([['cust-1', 'شركة النور للتجارة']]);
  const task = (fields: Partial<Task>): Task =>
    ({ id: 'task-1', title: 'Server Upgrade', dueDate: '2026-01-01', createdAt: '', updatedAt: '', ...fields }) as Task;

  test.each([
    [{}, 'server', true],
    [{}, 'UPGRADE', true],
    [{}, ' server', false], // not trimmed
    [{ customerId: 'cust-1' }, 'النور', true],
    [{ customerId: 'cust-gone' }, 'النور', false],
    [{ description: 'Renew SSL' }, 'ssl', true],
    [{ assignedEmployeeName: 'Samer' }, 'sam', true],
    [{ description: null, assignedEmployeeName: null, customerId: null }, 'x', false],
    [{ description: null, assignedEmployeeName: null, customerId: null }, '', true],
  ])('%j for %j: %s', (fields, search, expected) => {
    expect(taskMatches(task(fields), search, names)).toBe(expected);
  });
});

describe('saving the form', () => {
  const form: TaskForm = {
    title: 'تجديد النطاق',
    description: '',
    customerId: '',
    assignedEmployeeName: '',
    priority: 'normal',
    dueDate: '2026-02-01',
    status: 'new',
  };

  test.each([
    [{ title: '   ' }, 'الرجاء إدخال عنوان المهمة وتاريخ الاستحقاق.'],
    [{ dueDate: '' }, 'الرجاء إدخال عنوان المهمة وتاريخ الاستحقاق.'],
    [{}, ''],
  ])('%j is refused with %j', (patch, message) => {
    expect(taskFormError({ ...form, ...patch })).toBe(message);
  });

  test('an edit writes cleared fields as empty texts so the stored values go', () => {
    expect(taskFormFields(form, '2026-01-10T08:00:00.000Z')).toEqual({
      title: 'تجديد النطاق',
      description: '',
      customerId: '',
      assignedEmployeeName: '',
      priority: 'normal',
      dueDate: '2026-02-01',
      status: 'new',
      updatedAt: '2026-01-10T08:00:00.000Z',
    });
  });

  test('a new general task carries the columns the table requires: a customer id and the start date', () => {
    const record = newTaskRecord(form, 'task-5', '2026-01-10T23:30:00.000Z');
    expect(Object.keys(record).slice(0, 2)).toEqual(['id', 'createdAt']);
    expect(record).toMatchObject({ id: 'task-5', customerId: '', startDate: '2026-01-10', createdAt: '2026-01-10T23:30:00.000Z' });
  });
});
