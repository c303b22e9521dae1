// The local users: their roles and PINs (stored as digests only), enabling,
// disabling and deleting, with the guards that keep an owner able to log in.
import { Plus, ShieldCheck, Trash2, UserRound } from 'lucide-react';
import { useState } from 'react';
import { errorText } from '../data/host';
import type { StorageAdapter } from '../data/storage/adapter';
import type { User, UserRole } from '../data/types';
import { formatErrorMessage } from '../shell/helpers/errorMessage';
import { hashPin, verifyPin } from '../shell/helpers/pin';
import { roleLabel } from '../shell/roles';
import { useToast } from '../data/toast/toastContext';
import { BUTTON_DARK, ConfirmDialog, Dialog, Field, Form, FormButtons, MSG_REQUIRED, Select, TextInput, useFieldMessages } from '../kit';
import { Card } from './Card';
import { PIN_MIN_DIGITS, deleteRefusal, disableRefusal, isActiveUser, pinDigits, type UserRefusal } from './settingsRules';

export const TEXT_USER_FIELDS_MISSING = 'أدخل اسم المستخدم ورمز دخول من 4 أرقام على الأقل.';
export const TEXT_PIN_TAKEN = 'رمز الدخول مستخدم من قبل مستخدم آخر! يجب أن يكون كل رمز فريداً.';
export const TEXT_PIN_LENGTH = 'رمز الدخول من 4 إلى 6 أرقام.';
export const TEXT_PIN_CHECK_FAILED = 'تعذر قراءة قائمة المستخدمين للتحقق من تفرد رمز الدخول — لم يُضف المستخدم، حاول مجدداً.';

const DISABLE_REFUSALS: Record<UserRefusal, string> = {
  'last-active-user': 'لا يمكن تعطيل آخر مستخدم نشط في النظام.',
  'last-active-owner': 'لا يمكن تعطيل آخر مالك نشط في النظام — يجب أن يبقى مالك واحد على الأقل يصل إلى الإعدادات.',
  'first-owner': 'لا يمكن حذف حساب مدير النظام الأساسي.',
};

const DELETE_REFUSALS: Record<UserRefusal, string> = {
  'last-active-user': 'لا يمكن حذف آخر مستخدم نشط في النظام.',
  'last-active-owner': 'لا يمكن حذف آخر مالك نشط في النظام — يجب أن يبقى مالك واحد على الأقل يصل إلى الإعدادات.',
  'first-owner': 'لا يمكن حذف حساب مدير النظام الأساسي.',
};

const ROLE_CHOICES: readonly { role: UserRole; label: string }[] = [
  { role: 'owner', label: 'مالك / مسؤول كامل' },
  { role: 'manager', label: 'مدير (بلا إعدادات)' },
  { role: 'reception', label: 'موظف استقبال (عمليات فقط)' },
];

function labelOfRole(role: unknown): string {
  return roleLabel(role) ?? String(role ?? '');
}

export interface UsersCardProps {
  storage: StorageAdapter;
  users: readonly User[];
  /** Reads the users again into the page's list; answers what it read. */
  reloadUsers: () => Promise<User[]>;
}

export function UsersCard({ storage, users, reloadUsers }: UsersCardProps) {
  const { showToast } = useToast();
  const [adding, setAdding] = useState(false);
  const [togglingId, setTogglingId] = useState<string | null>(null);
  const [deleting, setDeleting] = useState<User | null>(null);
  const [deleteRunning, setDeleteRunning] = useState(false);

  const toggle = async (user: User) => {
    const refusal = disableRefusal(user, users);
    if (refusal) {
      showToast(DISABLE_REFUSALS[refusal], 'error');
      return;
    }
    const enabling = !isActiveUser(user);
    setTogglingId(user.id);
    try {
      await storage.update('users', user.id, { active: enabling ? 1 : 0 });
      await reloadUsers();
      showToast(`${enabling ? 'تم تفعيل' : 'تم تعطيل'} "${user.name}".`, 'success');
    } catch (failure) {
      showToast(errorText(failure) || 'فشل تحديث المستخدم.', 'error');
    } finally {
      setTogglingId(null);
    }
  };

  const askDelete = (user: User) => {
    const refusal = deleteRefusal(user, users);
    if (refusal) {
      showToast(DELETE_REFUSALS[refusal], 'error');
      return;
    }
    setDeleting(user);
  };

  const confirmDelete = async () => {
    if (!deleting) return;
    setDeleteRunning(true);
    try {
      await storage.deletePermanently('users', deleting.id);
      await reloadUsers();
      showToast(`تم حذف المستخدم «${deleting.name}» بنجاح.`, 'success');
      setDeleting(null);
    } catch (failure) {
      showToast(formatErrorMessage(failure, 'فشل حذف المستخدم'), 'error');
    } finally {
      setDeleteRunning(false);
    }
  };

  return (
    <Card
      title="المستخدمون والصلاحيات"
      icon={<ShieldCheck className="h-5 w-5 text-emerald-600" aria-hidden />}
      testId="card-users"
      action={
        <button type="button" className={BUTTON_DARK} onClick={() => setAdding(true)}>
          <Plus className="h-4 w-4" aria-hidden />
          إضافة
        </button>
      }
    >
      <ul className="flex flex-col gap-2" data-testid="user-list">
        {users.map((user) => {
          const active = isActiveUser(user);
          return (
            <li
              key={user.id}
              data-testid="user-row"
              data-active={active}
              className={`flex items-center gap-2 rounded-2xl border border-slate-200 p-3 ${active ? 'bg-slate-50' : 'bg-slate-100 opacity-50'}`}
            >
              <UserRound className="h-5 w-5 shrink-0 text-slate-400" aria-hidden />
              <div className="min-w-0 flex-1">
                <p className="truncate text-sm font-bold" data-testid="user-row-name">
                  {user.name}
                </p>
                <p className="text-xs text-slate-500">{labelOfRole(user.role)} • رمز الدخول: ••••</p>
              </div>
              <button
                type="button"
                className="rounded-lg border border-slate-300 px-2 py-1 text-xs font-bold hover:bg-white disabled:opacity-50"
                disabled={togglingId !== null}
                onClick={() => void toggle(user)}
              >
                {active ? 'تعطيل' : 'تفعيل'}
              </button>
              <button
                type="button"
                title="حذف المستخدم"
                aria-label="حذف المستخدم"
                className="rounded-lg p-1 text-red-600 hover:bg-red-50"
                onClick={() => askDelete(user)}
              >
                <Trash2 className="h-4 w-4" aria-hidden />
              </button>
            </li>
          );
        })}
      </ul>
      <div className="mt-4 rounded-2xl bg-slate-50 p-3 text-xs leading-6 text-slate-600">
        <p className="font-bold text-slate-700">مستويات الصلاحية:</p>
        <p>• مالك: وصول كامل لكل النوافذ والإعدادات</p>
        <p>• مدير: كل النوافذ عدا الإعدادات</p>
        <p>• استقبال: العمليات اليومية (بلا مالية وتقارير)</p>
      </div>

      {adding && <AddUserDialog storage={storage} reloadUsers={reloadUsers} onClose={() => setAdding(false)} />}
      {deleting && (
        <ConfirmDialog
          title="حذف مستخدم نهائياً"
          testId="delete-user-dialog"
          confirmLabel="حذف المستخدم نهائياً"
          runningLabel="جارٍ الحذف..."
          running={deleteRunning}
          onConfirm={() => void confirmDelete()}
          onCancel={() => setDeleting(null)}
        >
          {`سيُحذف حساب المستخدم ${deleting.name} (${labelOfRole(deleting.role)}) نهائياً ولن يتمكن من تسجيل الدخول بعدها. هذا الإجراء لا يمكن التراجع عنه.`}
        </ConfirmDialog>
      )}
    </Card>
  );
}

interface AddUserDialogProps {
  storage: StorageAdapter;
  reloadUsers: () => Promise<User[]>;
  onClose: () => void;
}

function AddUserDialog({ storage, reloadUsers, onClose }: AddUserDialogProps) {
  const { showToast } = useToast();
  const [name, setName] = useState('');
  const [pin, setPin] = useState('');
  const [role, setRole] = useState<UserRole>('reception');
  const [saving, setSaving] = useState(false);
  const checks = useFieldMessages<'name' | 'pin'>();

  const submit = async () => {
    const valid = checks.show({
      name: name.trim() === '' ? MSG_REQUIRED : null,
      pin: pin.length < PIN_MIN_DIGITS ? TEXT_PIN_LENGTH : null,
    });
    if (!valid) {
      showToast(TEXT_USER_FIELDS_MISSING, 'error');
      return;
    }
    setSaving(true);
    try {
      // Read fresh, disabled users included: the page's list may be stale, and a
      // PIN that cannot be checked is not accepted.
      let everyone: User[];
      try {
        everyone = await storage.getAll('users');
      } catch (failure) {
        console.error('Reading the users for the PIN check failed', failure);
        showToast(TEXT_PIN_CHECK_FAILED, 'error');
        return;
      }
      const digest = await hashPin(pin);
      for (const other of everyone) {
        // An older row may still hold its PIN in plain text.
        if (other.pin_hash === digest || (await verifyPin(other.pin_hash, pin))) {
          checks.show({ pin: TEXT_PIN_TAKEN });
          showToast(TEXT_PIN_TAKEN, 'error');
          return;
        }
      }
      const now = new Date();
      const time = now.toISOString();
      await storage.create('users', {
        id: `user-${now.getTime()}`,
        name: name.trim(),
        pin_hash: digest,
        role,
        active: 1,
        createdAt: time,
        updatedAt: time,
      });
      showToast(`تمت إضافة المستخدم "${name}" بنجاح.`, 'success');
      onClose();
      await reloadUsers().catch((failure) => console.warn('Failed to reload users:', failure));
    } catch (failure) {
      showToast(errorText(failure) || 'فشل إضافة المستخدم.', 'error');
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog title="إضافة مستخدم جديد" testId="add-user-dialog" busy={saving} onClose={onClose}>
      <Form formRef={checks.formRef} className="flex flex-col gap-3" onSubmit={() => void submit()}>
        <Field label="اسم المستخدم *" message={checks.messages.name}>
          <TextInput
            type="text"
            data-testid="new-user-name"
            value={name}
            placeholder="مثال: أحمد الحلبي"
            onChange={(event) => {
              checks.clear('name');
              setName(event.target.value);
            }}
          />
        </Field>
        <Field label="رمز الدخول (4-6 أرقام) *" message={checks.messages.pin}>
          <TextInput
            className="font-mono"
            type="password"
            inputMode="numeric"
            data-testid="new-user-pin"
            value={pin}
            placeholder="مثال: 2580"
            onChange={(event) => {
              checks.clear('pin');
              setPin(pinDigits(event.target.value));
            }}
            dir="ltr"
            autoComplete="new-password"
          />
        </Field>
        <Field label="الصلاحية *">
          <Select
            data-testid="new-user-role"
            value={role}
            onChange={(event) => setRole(event.target.value as UserRole)}
          >
            {ROLE_CHOICES.map((choice) => (
              <option key={choice.role} value={choice.role}>
                {choice.label}
              </option>
            ))}
          </Select>
        </Field>
        <FormButtons className="mt-2 flex justify-end gap-2" submitLabel="حفظ المستخدم" submitClass={BUTTON_DARK} busy={saving} onCancel={onClose} />
      </Form>
    </Dialog>
  );
}
