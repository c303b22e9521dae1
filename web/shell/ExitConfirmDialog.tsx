// The dialog every window close request opens. While a user is logged in it
// can save a JSON backup first; the program exits only once that file is saved.
import { DoorOpen, Save, ShieldCheck, TriangleAlert } from 'lucide-react';
import { useState } from 'react';
import { invoke, isDesktopHost } from '../data/host';
import { useApp } from '../data/store/useApp';
import { DialogFrame } from '../kit';
import { useToast } from '../data/toast/toastContext';
import { backupFileName, saveBackupFile } from './helpers/backupFile';
import { arabicMessageOf } from './helpers/errorMessage';

export const TEXT_EXPORT_CANCELLED = 'تم إلغاء التصدير — ما زلت داخل التطبيق.';
export const TEXT_BACKUP_SAVED_AT = 'تم حفظ النسخة الاحتياطية في: ';
export const TEXT_BACKUP_CREATED = 'تم إنشاء النسخة الاحتياطية بنجاح.';
export const TEXT_BACKUP_FAILED = 'تعذر إنشاء النسخة الاحتياطية، لم يتم الخروج.';
export const TEXT_NOT_EXITED = 'لم يتم الخروج.';

/** Ends the program: `exit_app` in the desktop host (it takes the automatic copy), else closes the window. */
export async function exitApplication(): Promise<void> {
  if (isDesktopHost()) {
    try {
      await invoke('exit_app');
    } catch (failure) {
      console.warn('[ExitConfirmDialog] exit_app failed:', failure);
    }
    return;
  }
  globalThis.close?.();
}

export interface ExitConfirmDialogProps {
  /** Offer "backup, then exit": only while a user is logged in. */
  allowBackup: boolean;
  onClose: () => void;
}

export function ExitConfirmDialog({ allowBackup, onClose }: ExitConfirmDialogProps) {
  const { exportBackup } = useApp();
  const { showToast } = useToast();
  const [backingUp, setBackingUp] = useState(false);

  const backupThenExit = async () => {
    setBackingUp(true);
    let saved = false;
    try {
      const text = await exportBackup();
      const result = await saveBackupFile(text, backupFileName());
      if (result.status === 'cancelled') {
        showToast(TEXT_EXPORT_CANCELLED, 'info');
        return;
      }
      showToast(result.path ? TEXT_BACKUP_SAVED_AT + result.path : TEXT_BACKUP_CREATED, 'success');
      saved = true;
    } catch (failure) {
      console.warn('[ExitConfirmDialog] backup before exit failed:', failure);
      // A refusal worded for the user (a save into the program's own folders) says what to do.
      const reason = arabicMessageOf(failure);
      showToast(reason ? `${reason} ${TEXT_NOT_EXITED}` : TEXT_BACKUP_FAILED, 'error');
    } finally {
      setBackingUp(false);
    }
    // Outside the backup's failure handling: a file that was saved is never reported as failed.
    if (saved) await exitApplication();
  };

  const buttonBase =
    'flex w-full items-center justify-center gap-2 rounded-xl px-4 py-3 font-bold transition disabled:cursor-not-allowed disabled:opacity-50';

  return (
    <DialogFrame testId="exit-dialog" busy={backingUp} onClose={onClose} layer="z-[70]" backdrop="bg-slate-950/70" labelledBy="exit-title" boxClass="max-w-lg rounded-3xl bg-white p-6">
        <div className="mb-3">
          <div className="flex items-center gap-3">
            <span className="flex h-11 w-11 items-center justify-center rounded-2xl bg-red-50 text-red-600">
              <DoorOpen className="h-6 w-6" aria-hidden />
            </span>
            <div>
              <h2 id="exit-title" className="text-xl font-black">
                تأكيد الخروج من التطبيق
              </h2>
              <p className="text-sm text-slate-500">هل أنت متأكد من رغبتك في إغلاق زلفورا؟</p>
            </div>
          </div>
        </div>
        <div className="mb-5 rounded-2xl border border-amber-200 bg-amber-50 p-4 text-sm leading-7 text-amber-900">
          <p className="flex gap-2">
            <TriangleAlert className="mt-1 h-4 w-4 shrink-0" aria-hidden />
            ننصح بأخذ نسخة احتياطية قبل الخروج، خاصة إذا كنت قد أجريت تعديلات مالية حديثة أو كنت تعمل على تقارير هامة.
          </p>
          <p className="mt-2 flex gap-2 text-emerald-800">
            <ShieldCheck className="mt-1 h-4 w-4 shrink-0" aria-hidden />
            طمأنة: ينشئ التطبيق دائماً نسخة SQLite تلقائية في مجلد Backups عند الخروج — حتى لو اخترت الخروج المباشر.
          </p>
        </div>
        <div className="flex flex-col gap-2">
          {allowBackup && (
            <button
              type="button"
              disabled={backingUp}
              onClick={() => void backupThenExit()}
              className={`${buttonBase} bg-emerald-600 text-white hover:bg-emerald-700`}
            >
              <Save className="h-5 w-5" aria-hidden />
              {backingUp ? 'جاري إنشاء النسخة الاحتياطية...' : 'إنشاء نسخة احتياطية ثم الخروج'}
            </button>
          )}
          <button
            type="button"
            disabled={backingUp}
            onClick={() => void exitApplication()}
            className={`${buttonBase} bg-red-600 text-white hover:bg-red-700`}
          >
            الخروج بدون نسخة احتياطية
          </button>
          <button
            type="button"
            disabled={backingUp}
            onClick={onClose}
            className={`${buttonBase} bg-slate-100 text-slate-700 hover:bg-slate-200`}
          >
            إلغاء والبقاء في التطبيق
          </button>
        </div>
    </DialogFrame>
  );
}
