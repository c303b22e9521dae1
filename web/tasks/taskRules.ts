// The task board's rules: its columns, priority chips, search, one-step moves
// and the fields a saved form writes. Kept apart from the page so they can be
// checked without one.
import type { Customer, Task, TaskStatus } from '../data/types';
import { MSG_DATE, MSG_REQUIRED, type Problems } from '../kit/fieldRules';

export type ColumnTone = 'slate' | 'amber' | 'purple' | 'emerald' | 'rose';

export interface TaskColumn {
  key: TaskStatus;
  label: string;
  tone: ColumnTone;
}

export const TASK_COLUMNS: readonly TaskColumn[] = [
  { key: 'new', label: 'جديد ومجدول (New)', tone: 'slate' },
  { key: 'in_progress', label: 'قيد التنفيذ (In Progress)', tone: 'amber' },
  { key: 'awaiting_customer', label: 'بانتظار الزبون (Awaiting Client)', tone: 'purple' },
  { key: 'completed', label: 'مكتمل ومثبت (Completed)', tone: 'emerald' },
  { key: 'cancelled', label: 'ملغي (Cancelled)', tone: 'rose' },
];

/** The priorities the form offers, in order; `normal` is stored but not offered. */
export const PRIORITY_OPTIONS = [
  { value: 'low', label: 'منخفضة' },
  { value: 'medium', label: 'متوسطة' },
  { value: 'high', label: 'عالية' },
  { value: 'urgent', label: 'عاجل جداً' },
] as const;

export type ChipTone = 'grey' | 'blue' | 'orange' | 'red';

export interface PriorityChip {
  label: string;
  tone: ChipTone;
}

export function boardPriorityChip(priority: unknown): PriorityChip {
  switch (priority) {
    case 'medium':
      return { label: 'متوسط', tone: 'blue' };
    case 'high':
      return { label: 'عالي', tone: 'orange' };
    case 'urgent':
      return { label: 'عاجل جداً', tone: 'red' };
    default:
      return { label: 'منخفض', tone: 'grey' };
  }
}

export function tablePriorityChip(priority: unknown): PriorityChip {
  switch (priority) {
    case 'high':
      return { label: 'عالية', tone: 'orange' };
    case 'urgent':
      return { label: 'عاجل جداً', tone: 'red' };
    default:
      return { label: 'عادية', tone: 'grey' };
  }
}

function columnIndex(status: unknown): number {
  return TASK_COLUMNS.findIndex((column) => column.key === status);
}

/** The status one column forward or back, or null when the task would not move. */
export function steppedStatus(status: unknown, direction: 1 | -1): TaskStatus | null {
  const index = columnIndex(status);
  if (index < 0) return null;
  const target = TASK_COLUMNS[index + direction];
  return target ? target.key : null;
}

/** The first word of the status's column label ("قيد" for in_progress); empty outside the five. */
export function stageWord(status: unknown): string {
  const column = TASK_COLUMNS[columnIndex(status)];
  return column ? column.label.split(' ')[0]! : '';
}

/**
 * Whether a task matches the search text (lower-cased, not trimmed) by its title,
 * description, customer's name or employee. Absent values simply do not match.
 */
export function taskMatches(task: Task, search: string, customerNames: ReadonlyMap<string, string>): boolean {
  const needle = search.toLowerCase();
  const customerName = task.customerId ? customerNames.get(task.customerId) : undefined;
  return [task.title, task.description, customerName, task.assignedEmployeeName].some(
    (text) => typeof text === 'string' && text.toLowerCase().includes(needle),
  );
}

export function customerNameMap(customers: readonly Customer[]): Map<string, string> {
  return new Map(customers.map((customer) => [customer.id, customer.name]));
}

export interface TaskForm {
  title: string;
  description: string;
  customerId: string;
  assignedEmployeeName: string;
  priority: string;
  dueDate: string;
  status: string;
}

/** "" when the form can be saved, else the message that refuses it. */
export function taskFormError(form: TaskForm): string {
  return form.title.trim() === '' || form.dueDate === '' ? 'الرجاء إدخال عنوان المهمة وتاريخ الاستحقاق.' : '';
}

/** What is wrong beside each field of the form. */
export function taskFormProblems(form: TaskForm): Problems<'title' | 'dueDate'> {
  return { title: form.title.trim() === '' ? MSG_REQUIRED : null, dueDate: form.dueDate === '' ? MSG_DATE : null };
}

/**
 * The fields a saved form writes. Every field is written, a cleared one as "",
 * so that clearing the customer or the employee of a task really clears it;
 * a general task has the customer "" because the table requires the column.
 */
export function taskFormFields(form: TaskForm, now: string): Record<string, string> {
  return {
    title: form.title,
    description: form.description,
    customerId: form.customerId,
    assignedEmployeeName: form.assignedEmployeeName,
    priority: form.priority,
    dueDate: form.dueDate,
    status: form.status,
    updatedAt: now,
  };
}

/** A new task's record: id, creation time, the form's fields and today as its start. */
export function newTaskRecord(form: TaskForm, id: string, now: string): Record<string, string> {
  return { id, createdAt: now, ...taskFormFields(form, now), startDate: now.slice(0, 10) };
}
