// The task board: five stages as a board or a table, a form to create and edit
// tasks, one-step moves and deletion.
import { ChevronLeft, ChevronRight, Search } from 'lucide-react';
import { useMemo, useState } from 'react';
import { DatePicker } from '../kit';
import { newId, ID_PREFIX } from '../data/ids';
import { formatDate, nowIso, todayUtc } from '../data/rules/dates';
import { useApp } from '../data/store/useApp';
import type { Task } from '../data/types';
import { formatErrorMessage } from '../shell/helpers/errorMessage';
import { useToast } from '../data/toast';
import {
  boardPriorityChip,
  customerNameMap,
  newTaskRecord,
  PRIORITY_OPTIONS,
  stageWord,
  steppedStatus,
  tablePriorityChip,
  TASK_COLUMNS,
  taskFormError,
  taskFormProblems,
  taskFormFields,
  taskMatches,
  type ChipTone,
  type ColumnTone,
  type TaskForm,
} from './taskRules';
import { BUTTON_PRIMARY, FLAT_SHADOW, ConfirmDialog, Dialog, Field, Form, FormButtons, ListFooter, PageHeading, Pager, useFieldMessages, Select, TextArea, TextInput, pageOf, useRowsInView } from '../kit';
import { HelpButton } from '../shell/helpers/HelpButton';
import { useBusy } from '../shell/helpers/useBusy';

/** Cards drawn at once in a column of the board, and rows in the table. */
const TASK_COLUMN_PAGE_SIZE = 25;
const TASK_TABLE_PAGE_SIZE = 50;
/** About how high a card of the board is, with the gap under it, px. */
const TASK_CARD_HEIGHT = 170;

const CHIP: Record<ChipTone, string> = {
  grey: 'bg-slate-100 text-slate-600',
  blue: 'bg-blue-100 text-blue-700',
  orange: 'bg-orange-100 text-orange-700',
  red: 'bg-red-100 text-red-700',
};

const COLUMN: Record<ColumnTone, string> = {
  slate: 'border-slate-300 bg-slate-50',
  amber: 'border-amber-300 bg-amber-50',
  purple: 'border-purple-300 bg-purple-50',
  emerald: 'border-emerald-300 bg-emerald-50',
  rose: 'border-rose-300 bg-rose-50',
};

type View = 'kanban' | 'list';

export function TasksPage() {
  const { tasks, customers, createEntity, updateEntity, deleteEntityPermanently } = useApp();
  const { showToast } = useToast();
  const [view, setView] = useState<View>('kanban');
  const [search, setSearch] = useState('');
  const [editing, setEditing] = useState<{ task: Task | null; form: TaskForm } | null>(null);
  const [deleting, setDeleting] = useState<Task | null>(null);
  const save = useBusy();
  const removal = useBusy();
  const moving = useBusy();

  const activeCustomers = useMemo(() => customers.filter((customer) => customer.status === 'active'), [customers]);
  const names = useMemo(() => customerNameMap(customers), [customers]);
  const shown = useMemo(() => tasks.filter((task) => taskMatches(task, search, names)), [tasks, search, names]);
  // Each column, and the table, is drawn a page at a time; counts are over every match.
  const byColumn = useMemo(() => {
    const columns = new Map<unknown, Task[]>(TASK_COLUMNS.map((column) => [column.key, []]));
    for (const task of shown) columns.get(task.status)?.push(task);
    return columns;
  }, [shown]);
  const [pages, setPages] = useState<Record<string, number>>({});
  const pageFor = (key: string) => pages[key] ?? 1;
  const showPage = (key: string) => (page: number) => setPages((now) => ({ ...now, [key]: page }));
  const tablePage = pageOf(shown, pageFor('table'), TASK_TABLE_PAGE_SIZE);

  function openNew(status: string) {
    checks.show({});
    setEditing({
      task: null,
      form: {
        title: '',
        description: '',
        customerId: activeCustomers[0]?.id ?? '',
        assignedEmployeeName: '',
        priority: 'normal',
        dueDate: todayUtc(),
        status,
      },
    });
  }

  function openEdit(task: Task) {
    checks.show({});
    setEditing({
      task,
      form: {
        title: task.title ?? '',
        description: task.description ?? '',
        customerId: task.customerId ?? '',
        assignedEmployeeName: task.assignedEmployeeName ?? '',
        priority: String(task.priority ?? 'normal'),
        dueDate: task.dueDate ?? '',
        status: String(task.status ?? 'new'),
      },
    });
  }

  function submit() {
    if (!editing) return;
    const { task, form } = editing;
    checks.show(taskFormProblems(form));
    const refused = taskFormError(form);
    if (refused) {
      showToast(refused, 'error');
      return;
    }
    void save.run(async () => {
      try {
        const now = nowIso();
        if (task) {
          await updateEntity('tasks', task.id, taskFormFields(form, now), `تعديل مهمة: ${form.title}`);
          showToast('تم تحديث المهمة بنجاح.', 'success');
        } else {
          await createEntity('tasks', newTaskRecord(form, newId(ID_PREFIX.task), now), `إنشاء مهمة جديدة: ${form.title}`);
          showToast('تم حفظ المهمة بنجاح.', 'success');
        }
        setEditing(null);
      } catch (error) {
        showToast(formatErrorMessage(error, 'حدث خطأ أثناء حفظ المهمة'), 'error');
      }
    });
  }

  function move(task: Task, direction: 1 | -1) {
    const status = steppedStatus(task.status, direction);
    if (!status) return;
    void moving.run(async () => {
      try {
        await updateEntity('tasks', task.id, { status }, `تحديث مرحلة المهمة إلى ${status}`);
        showToast('تم نقل المهمة بنجاح.', 'success');
      } catch (error) {
        showToast(formatErrorMessage(error, 'فشل نقل مرحلة المهمة'), 'error');
      }
    });
  }

  function confirmDelete() {
    const task = deleting;
    if (!task) return;
    void removal.run(async () => {
      try {
        await deleteEntityPermanently('tasks', task.id, `مسح مهمة: ${task.title}`);
        showToast('تم مسح المهمة بنجاح.', 'success');
        setDeleting(null);
      } catch (error) {
        showToast(formatErrorMessage(error, 'فشل مسح المهمة'), 'error');
      }
    });
  }

  const checks = useFieldMessages<'title' | 'dueDate'>();
  const setForm = (patch: Partial<TaskForm>) => {
    for (const key of Object.keys(patch)) checks.clear(key);
    setEditing((open) => (open ? { ...open, form: { ...open.form, ...patch } } : open));
  };

  return (
    <section data-testid="tasks-page" className="mx-auto max-w-[1400px]">
      <PageHeading
        className="mb-5"
        title="متابعة المهام ومراحل التنفيذ (Kanban)"
        subtitle="تنسيق وتكليف الموظفين بمتابعة طلبات العملاء وحملاتهم التسويقية."
        help={<HelpButton page="03.html" sectionLabel="المهام ومراحل التنفيذ" />}
      >
        <div className="flex rounded-xl bg-slate-100 p-1 text-sm font-bold" role="group">
          {(
            [
              ['kanban', 'لوحة كانبان'],
              ['list', 'قائمة تفصيلية'],
            ] as const
          ).map(([key, label]) => (
            <button
              key={key}
              type="button"
              aria-pressed={view === key}
              onClick={() => setView(key)}
              className={`rounded-lg px-3 py-1.5 ${view === key ? 'bg-white text-slate-900 shadow' : 'text-slate-500'}`}
            >
              {label}
            </button>
          ))}
        </div>
        <button type="button" className={BUTTON_PRIMARY} onClick={() => openNew('new')}>
          + إضافة مهمة عمل
        </button>
      </PageHeading>

      <div className="relative mb-4">
        <Search className="pointer-events-none absolute right-3 top-2.5 h-4 w-4 text-slate-400" aria-hidden />
        <TextInput
          className="pr-9"
          type="search"
          placeholder="ابحث باسم المهمة، الموظف المكلف أو العميل..."
          value={search}
          onChange={(event) => {
            setSearch(event.target.value);
            setPages({});
          }}
        />
      </div>

      {view === 'kanban' ? (
        <div className="grid grid-cols-5 gap-3" data-testid="task-board">
          {TASK_COLUMNS.map((column) => (
            <TaskColumn
              key={column.key}
              column={column}
              tasks={byColumn.get(column.key) ?? []}
              page={pageFor(column.key)}
              search={search}
              names={names}
              busy={moving.busy}
              onPage={showPage(column.key)}
              onNew={() => openNew(column.key)}
              onEdit={openEdit}
              onDelete={setDeleting}
              onMove={move}
            />
          ))}
        </div>
      ) : (
        <>
          <TaskTable tasks={tablePage.rows} names={names} onEdit={openEdit} onDelete={setDeleting} />
          <ListFooter window={tablePage} noun="مهمة" onPage={showPage('table')} testId="task-table-footer" />
        </>
      )}

      {editing && (
        <Dialog
          title={editing.task ? 'تعديل بيانات مهمة العمل' : 'إضافة مهمة عمل جديدة'}
          testId="task-form"
          width="xl"
          busy={save.busy} onClose={() => setEditing(null)}
        >
          <Form formRef={checks.formRef} onSubmit={submit} className="grid grid-cols-2 gap-4">
            <Field label="عنوان المهمة *" className="col-span-2" message={checks.messages.title}>
              <TextInput
                placeholder="مثال: ترقية إصدار الـ PHP للسيرفر"
                value={editing.form.title}
                onChange={(event) => setForm({ title: event.target.value })}
              />
            </Field>
            <Field label="العميل المستفيد">
              <Select value={editing.form.customerId} onChange={(event) => setForm({ customerId: event.target.value })}>
                <option value="">-- عام (دون ربط بعميل معين) --</option>
                {activeCustomers.map((customer) => (
                  <option key={customer.id} value={customer.id}>
                    {customer.name}
                  </option>
                ))}
              </Select>
            </Field>
            <Field label="اسم الموظف المسؤول المكلف">
              <TextInput
                placeholder="مثال: سامر الحلبي"
                value={editing.form.assignedEmployeeName}
                onChange={(event) => setForm({ assignedEmployeeName: event.target.value })}
              />
            </Field>
            <Field label="تاريخ الاستحقاق *" message={checks.messages.dueDate}>
              <DatePicker value={editing.form.dueDate} onChange={(dueDate) => setForm({ dueDate })} />
            </Field>
            <Field label="مستوى الأولوية">
              <Select value={editing.form.priority} onChange={(event) => setForm({ priority: event.target.value })}>
                {PRIORITY_OPTIONS.map((option) => (
                  <option key={option.value} value={option.value}>
                    {option.label}
                  </option>
                ))}
              </Select>
            </Field>
            <Field label="حالة المهمة وموقعها">
              <Select value={editing.form.status} onChange={(event) => setForm({ status: event.target.value })}>
                {TASK_COLUMNS.map((column) => (
                  <option key={column.key} value={column.key}>
                    {column.label}
                  </option>
                ))}
              </Select>
            </Field>
            <Field label="تفاصيل ومراحل التنفيذ المطلوبة" className="col-span-2">
              <TextArea
                rows={3}
                value={editing.form.description}
                onChange={(event) => setForm({ description: event.target.value })}
              />
            </Field>
            <div className="col-span-2">
              <FormButtons submitLabel="حفظ المهمة" busy={save.busy} onCancel={() => setEditing(null)} />
            </div>
          </Form>
        </Dialog>
      )}

      {deleting && (
        <ConfirmDialog
          title="مسح مهمة نهائياً"
          testId="task-delete-dialog"
          confirmLabel="مسح المهمة نهائياً"
          runningLabel="جارٍ المسح..."
          running={removal.busy}
          onCancel={() => setDeleting(null)}
          onConfirm={confirmDelete}
        >
          سيُمسح سجل المهمة <strong>{deleting.title}</strong> نهائياً ولن تظهر في أي قائمة أو تقرير لاحق. هذا الإجراء لا يمكن التراجع عنه.
        </ConfirmDialog>
      )}
    </section>
  );
}

/**
 * One stage of the board, a page of its cards at a time; of the page, the cards
 * down to a little below the window are mounted and scrolling mounts the rest.
 */
function TaskColumn(props: {
  column: (typeof TASK_COLUMNS)[number];
  tasks: readonly Task[];
  page: number;
  search: string;
  names: ReadonlyMap<string, string>;
  busy: boolean;
  onPage: (page: number) => void;
  onNew: () => void;
  onEdit: (task: Task) => void;
  onDelete: (task: Task) => void;
  onMove: (task: Task, direction: 1 | -1) => void;
}) {
  const { column, tasks, names } = props;
  const shown = pageOf(tasks, props.page, TASK_COLUMN_PAGE_SIZE);
  const inView = useRowsInView(shown.rows.length, { lineHeight: TASK_CARD_HEIGHT }, `${props.search}|${shown.page}`);
  return (
    <div data-testid={`task-column-${column.key}`} className={`min-w-0 rounded-2xl border-t-4 p-2 ${COLUMN[column.tone]}`}>
      <div className="mb-2 flex items-center justify-between gap-1 px-1">
        <h3 className="text-xs font-black leading-5 text-slate-700">
          <ColumnHeading label={column.label} />
        </h3>
        <span className="rounded-full bg-white px-2 text-xs font-bold text-slate-600">{tasks.length}</span>
      </div>
      <div ref={inView.listRef} className="flex flex-col gap-2">
        {shown.rows.slice(0, inView.count).map((task) => (
          <TaskCard
            key={task.id}
            task={task}
            customerName={task.customerId ? names.get(task.customerId) : undefined}
            busy={props.busy}
            onEdit={() => props.onEdit(task)}
            onDelete={() => props.onDelete(task)}
            onMove={(direction) => props.onMove(task, direction)}
          />
        ))}
        {inView.restHeight > 0 && <div aria-hidden style={{ height: inView.restHeight }} />}
        {tasks.length === 0 && (
          <button
            type="button"
            onClick={props.onNew}
            className="rounded-xl border-2 border-dashed border-slate-300 p-3 text-xs font-bold text-slate-500 hover:border-amber-400 hover:text-amber-700"
          >
            + إضافة مهمة هنا
          </button>
        )}
        {shown.pages > 1 && (
          <div className="flex justify-center text-xs">
            <Pager page={shown.page} pages={shown.pages} position={`${shown.page} / ${shown.pages}`} onPage={props.onPage} />
          </div>
        )}
      </div>
    </div>
  );
}

/** A column's label; its Latin name in brackets wraps as one piece, never inside. */
function ColumnHeading({ label }: { label: string }) {
  const cut = label.indexOf(' (');
  if (cut < 0) return <>{label}</>;
  return (
    <>
      {label.slice(0, cut)}{' '}
      <bdi dir="ltr" className="inline-block whitespace-nowrap font-latin">
        {label.slice(cut + 1)}
      </bdi>
    </>
  );
}

function TaskCard(props: {
  task: Task;
  customerName: string | undefined;
  busy: boolean;
  onEdit: () => void;
  onDelete: () => void;
  onMove: (direction: 1 | -1) => void;
}) {
  const { task } = props;
  const chip = boardPriorityChip(task.priority);
  return (
    <article data-testid="task-card" className={`group rounded-xl border border-slate-200 bg-white p-3 text-sm ${FLAT_SHADOW}`}>
      <div className="mb-1 flex items-center justify-between gap-2">
        <span className={`whitespace-nowrap rounded-full px-2 py-0.5 text-[11px] font-bold ${CHIP[chip.tone]}`}>{chip.label}</span>
        <span className="flex gap-2 text-xs font-bold opacity-0 transition-opacity group-focus-within:opacity-100 group-hover:opacity-100">
          <button type="button" className="text-blue-700 hover:underline" onClick={props.onEdit}>
            تعديل
          </button>
          <button type="button" className="text-red-600 hover:underline" onClick={props.onDelete}>
            مسح
          </button>
        </span>
      </div>
      <h4 className="font-bold break-words text-slate-800">{task.title}</h4>
      {props.customerName !== undefined && <p className="mt-1 text-xs text-slate-600">المستفيد: {props.customerName}</p>}
      <p className="mt-1 text-xs text-slate-500">{formatDate(task.dueDate)}</p>
      {task.assignedEmployeeName && <p className="mt-1 text-xs text-slate-500">{task.assignedEmployeeName}</p>}
      <div className="mt-2 flex items-center justify-between border-t border-slate-100 pt-2 text-[11px] text-slate-400">
        {/* Right to left: the earlier stage sits on the right. */}
        <button
          type="button"
          title="المرحلة السابقة"
          aria-label="المرحلة السابقة"
          disabled={props.busy || task.status === 'new'}
          onClick={() => props.onMove(-1)}
          className="rounded-lg p-1 text-slate-600 hover:bg-slate-100 disabled:opacity-30"
        >
          <ChevronRight className="h-4 w-4" aria-hidden />
        </button>
        <span>مرحلة السحب</span>
        <button
          type="button"
          title="المرحلة التالية"
          aria-label="المرحلة التالية"
          disabled={props.busy || task.status === 'completed'}
          onClick={() => props.onMove(1)}
          className="rounded-lg p-1 text-slate-600 hover:bg-slate-100 disabled:opacity-30"
        >
          <ChevronLeft className="h-4 w-4" aria-hidden />
        </button>
      </div>
    </article>
  );
}

function TaskTable(props: {
  tasks: readonly Task[];
  names: ReadonlyMap<string, string>;
  onEdit: (task: Task) => void;
  onDelete: (task: Task) => void;
}) {
  const headers = ['المهمة', 'العميل المستفيد', 'المكلف بالتنفيذ', 'تاريخ الاستحقاق', 'الأولوية', 'المرحلة الجارية', 'إجراءات'];
  return (
    <div className="overflow-x-auto rounded-2xl border border-slate-200 bg-white">
      <table className="w-full text-right text-sm" data-testid="task-table">
        <thead className="bg-slate-50 text-xs text-slate-500">
          <tr>
            {headers.map((header) => (
              <th key={header} className="px-3 py-2 font-bold">
                {header}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {props.tasks.map((task) => {
            const chip = tablePriorityChip(task.priority);
            const customer = task.customerId ? props.names.get(task.customerId) : undefined;
            return (
              <tr key={task.id} data-testid="task-row" className="border-t border-slate-100">
                <td className="px-3 py-2">
                  <div className="font-bold text-slate-800">{task.title}</div>
                  {task.description && <div className="text-xs text-slate-500">{task.description}</div>}
                </td>
                <td className="px-3 py-2">{customer ?? '---'}</td>
                <td className="px-3 py-2">{task.assignedEmployeeName || '---'}</td>
                <td className="px-3 py-2">{formatDate(task.dueDate)}</td>
                <td className="px-3 py-2">
                  <span className={`whitespace-nowrap rounded-full px-2 py-0.5 text-[11px] font-bold ${CHIP[chip.tone]}`}>{chip.label}</span>
                </td>
                <td className="px-3 py-2">{stageWord(task.status)}</td>
                <td className="px-3 py-2">
                  <span className="flex gap-3 text-xs font-bold">
                    <button type="button" className="text-blue-700 hover:underline" onClick={() => props.onEdit(task)}>
                      تعديل
                    </button>
                    <button type="button" className="text-red-600 hover:underline" onClick={() => props.onDelete(task)}>
                      مسح
                    </button>
                  </span>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
