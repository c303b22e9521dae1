// The owner-PIN recovery dialog: shows this machine's code, sends the request to
// the maker, and applies the signed code that comes back. The native side checks
// the code; the dialog only makes sure one was entered.
import { Check, Copy, KeyRound, Mail, MessageCircle, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { app as hostApp, errorText, invoke, isDesktopHost } from '../../data/host';
import { appStorage } from '../../data/storage/appStorage';
import type { StorageAdapter } from '../../data/storage/adapter';
import { DialogFrame } from '../../kit';
import { openExternal } from '../helpers/external';
import {
  FALLBACK_APP_NAME,
  FALLBACK_APP_VERSION,
  MAKER_HOURS_NOTE,
  buildPinRecoveryRequest,
  makerMailLink,
  makerWhatsAppLink,
  pinRecoveryRequestSubject,
  type AppIdentity,
  type CompanyDetails,
} from './recoveryRequest';

const COPIED_MS = 2_000;
export const TEXT_DEVICE_CODE_FAILED = 'تعذّر قراءة رمز الجهاز.';
export const TEXT_CODE_COPY_FAILED = 'تعذّر النسخ تلقائياً — انسخ الرمز يدوياً.';
export const TEXT_REQUEST_COPY_FAILED = 'تعذّر النسخ تلقائياً — يمكنك مراسلتنا عبر واتساب مباشرة.';
export const TEXT_PASTE_CODE = 'الرجاء لصق كود الاستعادة الذي وصلك من الشركة.';

/** The name and version the host reports; both fallbacks when either query fails. */
export async function getAppIdentity(): Promise<AppIdentity> {
  try {
    const [name, version] = await Promise.all([hostApp.getName(), hostApp.getVersion()]);
    return { name, version };
  } catch {
    return { name: FALLBACK_APP_NAME, version: FALLBACK_APP_VERSION };
  }
}

async function readCompanyDetails(storage: Pick<StorageAdapter, 'getSetting'>): Promise<CompanyDetails> {
  try {
    const [name, phone] = await Promise.all([storage.getSetting('company_name'), storage.getSetting('company_phone')]);
    return { company_name: name ?? '', company_phone: phone ?? '' };
  } catch {
    return { company_name: '', company_phone: '' };
  }
}

async function writeClipboard(text: string): Promise<void> {
  if (!navigator.clipboard) throw new Error('no clipboard');
  await navigator.clipboard.writeText(text);
}

export interface PinRecoveryDialogProps {
  onClose: () => void;
  /** Where the company details are read; the page's storage by default. */
  storage?: Pick<StorageAdapter, 'getSetting'>;
}

export function PinRecoveryDialog({ onClose, storage = appStorage }: PinRecoveryDialogProps) {
  const inHost = isDesktopHost();
  const [deviceCode, setDeviceCode] = useState<string | null>(null);
  const [code, setCode] = useState('');
  const [codeCopied, setCodeCopied] = useState(false);
  const [requestCopied, setRequestCopied] = useState(false);
  const [verifying, setVerifying] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [answer, setAnswer] = useState<string | null>(null);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  const busy = useRef(false);

  useEffect(() => {
    if (!inHost) return undefined;
    let live = true;
    invoke<{ device_code?: unknown }>('get_device_code')
      .then((reply) => {
        const value = reply?.device_code;
        if (live && typeof value === 'string' && value !== '') setDeviceCode(value);
      })
      .catch(() => {
        if (live) setError(TEXT_DEVICE_CODE_FAILED);
      });
    return () => {
      live = false;
    };
  }, [inHost]);

  useEffect(() => () => timers.current.forEach(clearTimeout), []);

  const flash = (set: (on: boolean) => void) => {
    set(true);
    timers.current.push(setTimeout(() => set(false), COPIED_MS));
  };

  const requestText = async (): Promise<[string, AppIdentity]> => {
    const [company, identity] = await Promise.all([readCompanyDetails(storage), getAppIdentity()]);
    return [buildPinRecoveryRequest(deviceCode ?? '', company, identity), identity];
  };

  const copyCode = async () => {
    if (!deviceCode) return;
    try {
      await writeClipboard(deviceCode);
      flash(setCodeCopied);
    } catch {
      setError(TEXT_CODE_COPY_FAILED);
    }
  };

  const sendWhatsApp = async () => {
    const [text] = await requestText();
    await openExternal(makerWhatsAppLink(text));
  };

  const sendMail = async () => {
    const [text, identity] = await requestText();
    await openExternal(makerMailLink(pinRecoveryRequestSubject(identity), text));
  };

  const copyRequest = async () => {
    try {
      const [text] = await requestText();
      await writeClipboard(text);
      flash(setRequestCopied);
    } catch {
      setError(TEXT_REQUEST_COPY_FAILED);
    }
  };

  const apply = async () => {
    if (busy.current) return;
    const trimmed = code.trim();
    if (trimmed === '') {
      setError(TEXT_PASTE_CODE);
      return;
    }
    busy.current = true;
    setVerifying(true);
    setError(null);
    try {
      const reply = await invoke<string>('reset_owner_pin', { code: trimmed });
      setAnswer(typeof reply === 'string' ? reply : String(reply));
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      busy.current = false;
      setVerifying(false);
    }
  };

  const noCode = !deviceCode;
  const sendClass =
    'flex flex-1 items-center justify-center gap-1.5 rounded-xl border px-3 py-2 text-sm font-bold transition disabled:cursor-not-allowed disabled:opacity-50';

  return (
    <DialogFrame label="استعادة رمز الدخول" busy={verifying} onClose={onClose} testId="pin-recovery-dialog" backdrop="bg-slate-950/70" boxClass="max-h-full max-w-lg overflow-y-auto rounded-2xl bg-white p-6">
        <div className="mb-4 flex items-center justify-between">
          <h2 className="flex items-center gap-2 text-lg font-bold">
            <KeyRound className="h-5 w-5 text-amber-500" aria-hidden />
            استعادة رمز الدخول
          </h2>
          <button type="button" onClick={onClose} aria-label="إغلاق" title="إغلاق" className="rounded-lg p-1 text-slate-500 hover:bg-slate-100">
            <X className="h-5 w-5" aria-hidden />
          </button>
        </div>

        {answer !== null ? (
          <div className="flex flex-col items-center gap-4 text-center" data-testid="recovery-success">
            <div className="flex h-14 w-14 items-center justify-center rounded-full bg-emerald-100 text-emerald-600">
              <Check className="h-8 w-8" aria-hidden />
            </div>
            <p className="text-lg font-bold text-emerald-700">تمت استعادة رمز الدخول بنجاح!</p>
            <div className="w-full rounded-xl border border-emerald-200 bg-emerald-50 p-4">
              <p className="mb-2 text-sm text-slate-600">رمز الدخول الجديد لحساب المالك:</p>
              <p dir="auto" className="break-words text-xl font-bold text-slate-900" data-testid="recovery-answer">
                {answer}
              </p>
            </div>
            <p className="text-sm leading-7 text-slate-600">استخدم هذا الرمز للدخول الآن، وننصحك بتغييره من الإعدادات فور الدخول.</p>
            <button type="button" onClick={onClose} className="w-full rounded-xl bg-slate-900 py-2.5 font-bold text-white hover:bg-slate-800">
              عودة لتسجيل الدخول
            </button>
          </div>
        ) : (
          <div className="flex flex-col gap-4">
            <p className="text-sm leading-7 text-slate-600">
              إذا نسيت رمز الدخول، تواصل مع فريق الدعم في نورفكس لابز وأرسل لهم
              <strong className="text-slate-900"> رمز الجهاز </strong>
              الظاهر أدناه، وسيصلك كود استعادة موقّع يحدّد رمزاً جديداً (صالح لثلاثة أيام فقط ومخصص لهذا الجهاز حصراً).
            </p>
            <div className="rounded-xl border border-slate-200 bg-slate-50 p-3">
              <p className="mb-2 text-xs font-bold text-slate-500">رمز الجهاز (أرسله للشركة):</p>
              <div className="flex items-center gap-2">
                <code dir="ltr" className="flex-1 select-all break-all font-mono text-sm font-bold text-slate-900" data-testid="device-code">
                  {deviceCode ?? '...'}
                </code>
                <button
                  type="button"
                  onClick={copyCode}
                  disabled={noCode}
                  className="flex shrink-0 items-center gap-1 rounded-lg border border-slate-300 bg-white px-3 py-1.5 text-xs font-bold text-slate-700 hover:bg-slate-100 disabled:cursor-not-allowed disabled:opacity-50"
                >
                  {codeCopied ? <Check className="h-4 w-4 text-emerald-600" aria-hidden /> : <Copy className="h-4 w-4" aria-hidden />}
                  {codeCopied ? 'تم النسخ' : 'نسخ'}
                </button>
              </div>
            </div>
            {!inHost && (
              <p className="rounded-lg bg-amber-50 p-2 text-xs text-amber-800" data-testid="browser-note">
                وضع تطوير المتصفح: الاستعادة الفعلية متاحة في تطبيق سطح المكتب فقط.
              </p>
            )}
            <label className="flex flex-col gap-1.5 text-sm font-bold text-slate-700">
              كود الاستعادة من الشركة:
              <textarea
                rows={3}
                dir="ltr"
                value={code}
                onChange={(e) => {
                  setCode(e.target.value);
                  setError(null);
                }}
                placeholder="الصق الكود هنا..."
                data-testid="recovery-code"
                className="resize-none rounded-xl border border-slate-300 p-2 font-mono text-xs font-normal text-slate-900 outline-none focus:border-amber-500 focus:ring-2 focus:ring-amber-200"
              />
            </label>
            {error && (
              <p role="alert" className="text-sm font-bold text-red-600" data-testid="recovery-error">
                {error}
              </p>
            )}
            <button
              type="button"
              onClick={apply}
              disabled={verifying || !inHost}
              data-testid="recovery-apply"
              className="w-full rounded-xl bg-amber-500 py-2.5 font-bold text-slate-950 hover:bg-amber-400 disabled:cursor-not-allowed disabled:opacity-50"
            >
              {verifying ? 'جارٍ التحقق...' : 'تنفيذ الاستعادة وتعيين الرمز الجديد'}
            </button>
            <div>
              <p className="mb-2 text-sm font-bold text-slate-700">أرسل طلب الاستعادة بنقرة واحدة:</p>
              <div className="flex gap-2">
                <button
                  type="button"
                  onClick={sendWhatsApp}
                  disabled={noCode}
                  title="إرسال طلب الاستعادة عبر واتساب"
                  className={`${sendClass} border-emerald-300 bg-emerald-50 text-emerald-700 hover:bg-emerald-100`}
                >
                  <MessageCircle className="h-4 w-4" aria-hidden />
                  واتساب
                </button>
                <button
                  type="button"
                  onClick={sendMail}
                  disabled={noCode}
                  title="إرسال طلب الاستعادة عبر البريد الإلكتروني"
                  className={`${sendClass} border-sky-300 bg-sky-50 text-sky-700 hover:bg-sky-100`}
                >
                  <Mail className="h-4 w-4" aria-hidden />
                  بريد إلكتروني
                </button>
                <button
                  type="button"
                  onClick={copyRequest}
                  disabled={noCode}
                  title="نسخ نص الطلب كاملاً لإرساله من أي جهاز"
                  className={`${sendClass} ${
                    requestCopied ? 'border-emerald-500 bg-emerald-500 text-white' : 'border-slate-300 bg-white text-slate-700 hover:bg-slate-100'
                  }`}
                >
                  {requestCopied ? <Check className="h-4 w-4" aria-hidden /> : <Copy className="h-4 w-4" aria-hidden />}
                  {requestCopied ? 'تم النسخ' : 'نسخ الطلب'}
                </button>
              </div>
            </div>
            <p className="text-center text-xs text-slate-500">{MAKER_HOURS_NOTE}</p>
          </div>
        )}
    </DialogFrame>
  );
}
