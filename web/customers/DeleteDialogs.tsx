// Confirmation dialogs of permanent deletion: one customer, all unlinked
// customers, and hand-picked unlinked customers behind the typed word.
import { useState } from 'react';
import type { Customer } from '../data/types';
import { ConfirmDialog, TriStateCheckbox } from '../kit';

export const CONFIRM_WORD = 'حذف';

export function SingleDeleteDialog(props: { customer: Customer; deleting: boolean; onConfirm: () => void; onCancel: () => void }) {
  return (
    <ConfirmDialog
      title="حذف نهائي للعميل"
      testId="single-delete-dialog"
      width="lg"
      confirmLabel="حذف نهائي"
      runningLabel="جارٍ الحذف..."
      running={props.deleting}
      onConfirm={props.onConfirm}
      onCancel={props.onCancel}
    >
      سيُحذف العميل <strong>{props.customer.name ?? ''}</strong> نهائياً من قاعدة البيانات. تم التحقق للتو: لا توجد أي خدمات أو عقود أو مستحقات أو دفعات أو مهام أو
      سجلات مرتبطة بهذا العميل. هذا الإجراء لا يمكن التراجع عنه.
    </ConfirmDialog>
  );
}

/** The typed word both group deletions wait for. */
function confirmWord(typed: string, onType: (text: string) => void) {
  return { label: 'لتأكيد الحذف النهائي اكتب كلمة ', word: CONFIRM_WORD, after: ' في الحقل التالي:', value: typed, onChange: onType };
}

function NameAndMobile({ customer }: { customer: Customer }) {
  return (
    <>
      <span className="font-bold">{customer.name ?? ''}</span>
      <span className="text-slate-500" dir="ltr">
        {customer.mobile ?? ''}
      </span>
    </>
  );
}

export function BulkDeleteDialog(props: { unlinked: readonly Customer[]; deleting: boolean; onConfirm: () => void; onCancel: () => void }) {
  const [typed, setTyped] = useState('');
  const n = props.unlinked.length;
  return (
    <ConfirmDialog
      title="حذف جماعي لعملاء غير مرتبطين"
      testId="bulk-delete-dialog"
      width="lg"
      confirmLabel={`حذف ${n} عميلاً نهائياً`}
      runningLabel="جارٍ الحذف..."
      running={props.deleting}
      confirmDisabled={n === 0}
      typed={confirmWord(typed, setTyped)}
      onConfirm={props.onConfirm}
      onCancel={props.onCancel}
    >
      <p>
        سيُحذف <strong>{n}</strong> عميلاً نهائياً — جميعهم<strong> غير مرتبطين </strong>بأي خدمة أو عقد أو مستحق مالي أو دفعة مقبوضة أو مهمة أو سجل تواصل أو مستحق شركة،
        لذا لن يتأثر أي سجل محاسبي. العملاء المرتبطون محميون ولا يمكن حذفهم جماعياً أبداً.
      </p>
      {n === 0 ? (
        <p className="mt-3 rounded-xl bg-slate-50 p-3 text-sm text-slate-500">لا يوجد حالياً أي عميل غير مرتبط — جميع العملاء لديهم سجلات خدمية أو مالية محمية.</p>
      ) : (
        <ul className="mt-3 flex flex-col gap-1 rounded-xl bg-slate-50 p-3 text-sm">
          {props.unlinked.slice(0, 12).map((customer) => (
            <li key={customer.id} className="flex justify-between gap-2">
              <NameAndMobile customer={customer} />
            </li>
          ))}
          {n > 12 && <li className="text-slate-500">...و{n - 12} آخرون</li>}
        </ul>
      )}
    </ConfirmDialog>
  );
}

export function PickedDeleteDialog(props: { unlinked: readonly Customer[]; deleting: boolean; onConfirm: (ids: string[]) => void; onCancel: () => void }) {
  const [typed, setTyped] = useState('');
  const [picked, setPicked] = useState<ReadonlySet<string>>(new Set());
  const all = props.unlinked.length > 0 && props.unlinked.every((c) => picked.has(c.id));
  const some = !all && props.unlinked.some((c) => picked.has(c.id));
  const toggle = (id: string) =>
    setPicked((old) => {
      const next = new Set(old);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  return (
    <ConfirmDialog
      title="حذف مخصص لعملاء محددين"
      testId="picked-delete-dialog"
      width="lg"
      confirmLabel={`حذف ${picked.size} عميلاً نهائياً`}
      runningLabel="جارٍ الحذف..."
      running={props.deleting}
      confirmDisabled={picked.size === 0}
      typed={confirmWord(typed, setTyped)}
      onConfirm={() => props.onConfirm([...picked])}
      onCancel={props.onCancel}
    >
      <p>
        القائمة أدناه تعرض فقط العملاء <strong>القابلين للحذف النهائي</strong> (غير المرتبطين بأي خدمة أو سجل مالي أو إداري). اختر يدوياً من تريد حذفه، ثم اكتب كلمة التأكيد.
      </p>
      {props.unlinked.length === 0 ? (
        <p className="mt-3 rounded-xl bg-slate-50 p-3 text-sm text-slate-500">لا يوجد حالياً أي عميل قابل للحذف النهائي — جميع العملاء مرتبطون بسجلات خدمية أو مالية محمية.</p>
      ) : (
        <div className="mt-3 rounded-xl bg-slate-50 p-3 text-sm">
          <label className="flex items-center gap-2 border-b border-slate-200 pb-2 font-bold">
            <TriStateCheckbox checked={all} some={some} onChange={() => setPicked(all ? new Set() : new Set(props.unlinked.map((c) => c.id)))} />
            تحديد الكل القابل للحذف ({props.unlinked.length})
          </label>
          <ul className="mt-2 flex max-h-60 flex-col gap-1 overflow-y-auto">
            {props.unlinked.map((customer) => (
              <li key={customer.id}>
                <label className="flex items-center gap-2">
                  <input type="checkbox" checked={picked.has(customer.id)} onChange={() => toggle(customer.id)} />
                  <NameAndMobile customer={customer} />
                </label>
              </li>
            ))}
          </ul>
        </div>
      )}
    </ConfirmDialog>
  );
}
