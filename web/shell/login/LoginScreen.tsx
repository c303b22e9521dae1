// PIN login: pick an account, type the PIN on the keypad. Every check reads the
// user's row afresh, so a PIN changed meanwhile (recovery, settings) applies at
// once and a stale copy never lets anyone in.
import { KeyRound, Lock, UserRound } from 'lucide-react';
import { useRef, useState } from 'react';
import { appStorage } from '../../data/storage/appStorage';
import type { StorageAdapter } from '../../data/storage/adapter';
import { nowIso } from '../../data/rules/dates';
import type { User } from '../../data/types';
import { isTrue } from '../../data/types';
import { APP_SHORT_NAME, APP_TAGLINE, PRODUCT_LOGO_URL } from '../branding';
import { hashPin, verifyPin } from '../helpers/pin';
import { effectiveRole, roleLabel } from '../roles';
import { PinDots } from './PinDots';
import { PinKeypad } from '../../kit/PinKeypad';
import { PinRecoveryDialog } from './PinRecoveryDialog';

export const MIN_PIN_LENGTH = 4;
export const MAX_PIN_LENGTH = 6;
/** The length of the PIN an owner chooses on first use. */
export const FIRST_PIN_LENGTH = 4;
const SHAKE_MS = 500;

export const TEXT_WRONG_PIN = 'رمز الدخول غير صحيح، حاول مجدداً';
export const TEXT_VERIFY_FAILED = 'تعذّر التحقق من الرمز — أعد المحاولة';
export const TEXT_NO_ACTIVE_USERS = 'لا يوجد مستخدمون نشطون';
export const TEXT_CHOOSE_PIN = 'أول دخول: اختر رمز دخول من 4 أرقام';
export const TEXT_CONFIRM_PIN = 'أعد إدخال الرمز للتأكيد';
export const TEXT_PINS_DIFFER = 'الرمزان غير متطابقين، اختر الرمز من جديد';
export const TEXT_PIN_SAVE_FAILED = 'تعذّر حفظ رمز الدخول — أعد المحاولة';

export type LoginStorage = Pick<StorageAdapter, 'getAll' | 'getById' | 'update'>;

export interface LoginScreenProps {
  users: User[];
  onLogin: (user: User) => void;
  /** Where users are read and the first PIN is written; the page's storage by default. */
  storage?: LoginStorage;
}

/** Active: `active` is 1 (or true), or the row has no `active` value at all. */
export function isActiveUser(user: Pick<User, 'active'>): boolean {
  return user.active === undefined || user.active === null || isTrue(user.active);
}

/** An owner whose PIN was never set: the first start had no installation PIN. */
export function needsFirstPin(user: Pick<User, 'role' | 'pin_hash'>): boolean {
  return effectiveRole(user) === 'owner' && (user.pin_hash ?? '') === '';
}

/**
 * A fresh installation: no user has a PIN yet. Only then may an owner choose
 * its first PIN; an owner without one in a database where others have theirs
 * (put back by the seed, or by an import) waits for an owner or a recovery code.
 */
export function isFreshInstallation(users: Pick<User, 'pin_hash'>[]): boolean {
  return users.every((user) => (user.pin_hash ?? '') === '');
}

function displayRole(user: User): string {
  const role = effectiveRole(user);
  return roleLabel(role) ?? role;
}

type SetupStage = 'choose' | 'confirm';

export function LoginScreen({ users, onLogin, storage = appStorage }: LoginScreenProps) {
  const active = users.filter(isActiveUser);
  const only = active.length === 1 ? active[0] : undefined;

  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [entry, setEntry] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [shake, setShake] = useState(false);
  const [verifying, setVerifying] = useState(false);
  const [recoveryOpen, setRecoveryOpen] = useState(false);
  const [setupStage, setSetupStage] = useState<SetupStage>('choose');
  const [firstPin, setFirstPin] = useState('');
  // Guards against a second check starting before the disabled keys are drawn.
  const busy = useRef(false);
  const shakeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const selected = only ?? active.find((u) => u.id === selectedId);
  const settingUp = selected !== undefined && needsFirstPin(selected) && isFreshInstallation(users);

  const resetEntry = () => {
    setEntry('');
    setError(null);
    setSetupStage('choose');
    setFirstPin('');
  };

  const startShake = () => {
    clearTimeout(shakeTimer.current);
    setShake(true);
    shakeTimer.current = setTimeout(() => setShake(false), SHAKE_MS);
  };

  const selectUser = (id: string | null) => {
    setSelectedId(id);
    resetEntry();
  };

  /** The user's row as it is stored now; null when it is gone or disabled. */
  const readCurrent = async (user: User): Promise<User | null> => {
    const row = await storage.getById('users', user.id);
    return row && isActiveUser(row) ? row : null;
  };

  const runExclusive = async (task: () => Promise<void>) => {
    busy.current = true;
    setVerifying(true);
    try {
      await task();
    } finally {
      busy.current = false;
      setVerifying(false);
    }
  };

  /** A mismatch waits for more digits until the entry is full, or `final` (Enter) asks for the answer now. */
  const verify = (user: User, pin: string, final = false) =>
    runExclusive(async () => {
      try {
        const current = await readCurrent(user);
        if (current && (await verifyPin(current.pin_hash, pin))) {
          onLogin(current);
          return;
        }
        if (final || pin.length >= MAX_PIN_LENGTH) {
          setError(TEXT_WRONG_PIN);
          setEntry('');
          startShake();
        }
      } catch (failure) {
        console.warn('[LoginScreen] PIN check failed:', failure);
        setError(TEXT_VERIFY_FAILED);
        setEntry('');
      }
    });

  const saveFirstPin = (user: User, pin: string) =>
    runExclusive(async () => {
      try {
        const current = await readCurrent(user);
        if (current && !needsFirstPin(current)) {
          // A PIN was set meanwhile (elsewhere): this one must match it.
          if (await verifyPin(current.pin_hash, pin)) onLogin(current);
          else {
            setError(TEXT_WRONG_PIN);
            startShake();
          }
          setEntry('');
          return;
        }
        if (!current) {
          setError(TEXT_PIN_SAVE_FAILED);
          resetEntryKeepError();
          return;
        }
        if (!isFreshInstallation(await storage.getAll('users'))) {
          // Another user got a PIN since the list was read: no longer a first start.
          setError(TEXT_WRONG_PIN);
          startShake();
          resetEntryKeepError();
          return;
        }
        const saved = await storage.update('users', user.id, { pin_hash: await hashPin(pin), updatedAt: nowIso() });
        onLogin({ ...current, ...saved });
      } catch (failure) {
        console.warn('[LoginScreen] saving the first PIN failed:', failure);
        setError(TEXT_PIN_SAVE_FAILED);
        resetEntryKeepError();
      }
    });

  const resetEntryKeepError = () => {
    setEntry('');
    setSetupStage('choose');
    setFirstPin('');
  };

  const pressDigit = (digit: string) => {
    if (!selected || busy.current) return;
    const limit = settingUp ? FIRST_PIN_LENGTH : MAX_PIN_LENGTH;
    if (entry.length >= limit) return;
    const next = entry + digit;
    setError(null);
    setEntry(next);
    if (settingUp) {
      if (next.length < FIRST_PIN_LENGTH) return;
      if (setupStage === 'choose') {
        setFirstPin(next);
        setEntry('');
        setSetupStage('confirm');
      } else if (next !== firstPin) {
        setError(TEXT_PINS_DIFFER);
        resetEntryKeepError();
        startShake();
      } else {
        void saveFirstPin(selected, next);
      }
      return;
    }
    if (next.length >= MIN_PIN_LENGTH) void verify(selected, next);
  };

  const pressEnter = () => {
    if (!selected || busy.current || settingUp || entry.length < MIN_PIN_LENGTH) return;
    void verify(selected, entry, true);
  };

  const pressBackspace = () => {
    if (busy.current) return;
    setEntry((current) => current.slice(0, -1));
    setError(null);
  };

  return (
    <div
      data-screen="login"
      dir="rtl"
      className="fixed inset-0 z-50 flex select-none flex-col items-center overflow-y-auto bg-gradient-to-b from-slate-950 via-slate-900 to-slate-950 px-4 py-10 text-white short:py-4"
    >
      <div className="my-auto flex w-full max-w-sm flex-col items-center">
        <img src={PRODUCT_LOGO_URL} alt="" draggable={false} className="mb-4 h-20 w-20 drop-shadow-xl short:mb-2 short:h-14 short:w-14" />
        <h1 className="text-3xl font-black short:text-2xl">{APP_SHORT_NAME}</h1>
        <p className="mt-1 text-sm text-slate-400">{APP_TAGLINE}</p>

        <div className="mt-8 w-full rounded-3xl border border-white/10 bg-white/5 p-6 shadow-2xl backdrop-blur short:mt-4 short:p-5">
          {!selected ? (
            active.length === 0 ? (
              <p className="py-6 text-center text-slate-300" data-testid="no-active-users">
                {TEXT_NO_ACTIVE_USERS}
              </p>
            ) : (
              <>
                <h2 className="mb-4 text-center text-lg font-bold">اختر المستخدم</h2>
                <ul className="grid gap-3">
                  {active.map((user) => (
                    <li key={user.id}>
                      <button
                        type="button"
                        data-testid="user-card"
                        onClick={() => selectUser(user.id)}
                        className="flex w-full items-center gap-3 rounded-2xl border border-white/10 bg-white/5 p-3 text-right transition hover:border-amber-400/60 hover:bg-white/10"
                      >
                        <span className="flex h-10 w-10 items-center justify-center rounded-full bg-amber-400/15 text-amber-300">
                          <UserRound className="h-5 w-5" aria-hidden />
                        </span>
                        <span className="flex flex-col">
                          <span className="font-bold" data-testid="user-name">{user.name}</span>
                          <span className="text-xs text-slate-400" data-testid="user-role">{displayRole(user)}</span>
                        </span>
                      </button>
                    </li>
                  ))}
                </ul>
              </>
            )
          ) : (
            <>
              <button
                type="button"
                data-testid="selected-user"
                onClick={() => selectUser(null)}
                className="mx-auto mb-5 flex items-center gap-3 rounded-2xl px-3 py-2 transition hover:bg-white/10 short:mb-3"
              >
                <span className="flex h-10 w-10 items-center justify-center rounded-full bg-amber-400/15 text-amber-300">
                  <UserRound className="h-5 w-5" aria-hidden />
                </span>
                <span className="flex flex-col text-right">
                  <span className="font-bold">{selected.name}</span>
                  <span className="text-xs text-slate-400">{displayRole(selected)}</span>
                </span>
              </button>
              {settingUp && (
                <p className="mb-3 flex items-center justify-center gap-2 text-center text-sm text-amber-200" data-testid="first-pin-prompt">
                  <Lock className="h-4 w-4" aria-hidden />
                  {setupStage === 'choose' ? TEXT_CHOOSE_PIN : TEXT_CONFIRM_PIN}
                </p>
              )}
              <PinDots count={entry.length} shake={shake} />
              <p className="mt-3 min-h-6 text-center text-sm font-bold text-red-400" role="alert" data-testid="login-error">
                {error ?? ''}
              </p>
              <div className="mt-3">
                <PinKeypad disabled={verifying} onDigit={pressDigit} onBackspace={pressBackspace} onEnter={pressEnter} />
              </div>
            </>
          )}
          <button
            type="button"
            onClick={() => setRecoveryOpen(true)}
            title="استعادة رمز الدخول عبر كود دعم موقّع"
            className="mx-auto mt-6 flex items-center gap-1.5 text-sm text-slate-300 underline-offset-4 hover:text-amber-300 hover:underline short:mt-4"
          >
            <KeyRound className="h-4 w-4" aria-hidden />
            نسيت رمز الدخول؟
          </button>
        </div>
      </div>
      {recoveryOpen && <PinRecoveryDialog onClose={() => setRecoveryOpen(false)} />}
    </div>
  );
}
