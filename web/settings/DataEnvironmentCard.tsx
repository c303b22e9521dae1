// Inside the desktop program: where the data lives, how many automatic copies
// are kept, and the archive of database copies with verify and restore.
import { Archive, Check, Copy, FolderOpen, HardDrive, RefreshCw } from 'lucide-react';
import { useId, useRef, useState } from 'react';
import { invoke } from '../data/host';
import type { StorageAdapter } from '../data/storage/adapter';
import { useApp } from '../data/store/useApp';
import { formatErrorMessage } from '../shell/helpers/errorMessage';
import { useToast } from '../data/toast/toastContext';
import { BUTTON_DARK, BUTTON_QUIET, ConfirmDialog, FieldMessage, Form, INPUT_SIZED, useFieldMessages } from '../kit';
import { Card } from './Card';
import {
  MAX_AUTO_BACKUPS,
  MIN_AUTO_BACKUPS,
  VERIFIED_TABLES,
  WORD_RESTORE,
  backupSizeText,
  backupTimeText,
  parseAutoBackupCount,
} from './settingsRules';

/** What `get_app_info` answers, as far as this card uses it. */
export interface AppInfo {
  db_path: string;
  data_dir: string;
  backup_dir: string;
  is_portable: boolean;
  version: string;
}

/** One database copy as `list_backups` answers it. */
export interface BackupEntry {
  filename: string;
  path: string;
  size_bytes: number;
  created_at: string;
  is_auto_backup: boolean;
}

export interface BackupVerification {
  is_valid: boolean;
  integrity_result: string;
  table_counts: Record<string, number>;
}

export const TEXT_RETENTION_RANGE = 'عدد النسخ التلقائية يجب أن يكون بين 3 و 30.';
export const TEXT_RESTORED = 'تمت استعادة قاعدة البيانات بنجاح وجارٍ تحديث الواجهة...';

export interface DataEnvironmentCardProps {
  storage: StorageAdapter;
  info: AppInfo;
  retention: string;
  onRetentionChange: (text: string) => void;
  backups: readonly BackupEntry[];
  listing: boolean;
  onList: () => Promise<void>;
  /** After a restore replaced the database: users and settings are read again and the user logs in anew. */
  onDataReplaced: () => void;
}

export function DataEnvironmentCard(props: DataEnvironmentCardProps) {
  const { storage, info, retention, onRetentionChange, backups, listing, onList, onDataReplaced } = props;
  const { refreshAllData } = useApp();
  const { showToast } = useToast();
  const [copiedPath, setCopiedPath] = useState<string | null>(null);
  const [savingRetention, setSavingRetention] = useState(false);
  // Two quick presses of Enter come before the held button is drawn.
  const retentionSaving = useRef(false);
  const retentionChecks = useFieldMessages<'retention'>();
  const retentionMessageId = useId();
  const [verifyingPath, setVerifyingPath] = useState<string | null>(null);
  const [lastVerification, setLastVerification] = useState<{ path: string; result: BackupVerification } | null>(null);
  const [restoringPath, setRestoringPath] = useState<string | null>(null);
  const [restoreCandidate, setRestoreCandidate] = useState<BackupEntry | null>(null);
  const [restoreWord, setRestoreWord] = useState('');
  const archiveBusy = verifyingPath !== null || restoringPath !== null;

  const copyPath = async (path: string) => {
    try {
      await navigator.clipboard.writeText(path);
      setCopiedPath(path);
      setTimeout(() => setCopiedPath((current) => (current === path ? null : current)), 1500);
    } catch {
      // nothing to report: the path stays on screen to copy by hand
    }
  };

  const openFolder = async (folder: string) => {
    try {
      await invoke('open_external', { path: folder });
    } catch {
      showToast('تعذر فتح المجلد.', 'error');
    }
  };

  const saveRetention = async () => {
    if (retentionSaving.current) return;
    const n = parseAutoBackupCount(retention);
    retentionChecks.show({ retention: n === undefined ? TEXT_RETENTION_RANGE : null });
    if (n === undefined) {
      showToast(TEXT_RETENTION_RANGE, 'error');
      return;
    }
    retentionSaving.current = true;
    setSavingRetention(true);
    try {
      await storage.setSetting('auto_backup_count', String(n));
      onRetentionChange(String(n));
      showToast(`سيُحتفظ بأحدث ${n} نسخ تلقائية عند الإقلاع والخروج.`, 'success');
    } catch (failure) {
      console.error('Saving the automatic copy count failed', failure);
      showToast('فشل حفظ إعداد النسخ التلقائي.', 'error');
    } finally {
      retentionSaving.current = false;
      setSavingRetention(false);
    }
  };

  const verify = async (entry: BackupEntry) => {
    setVerifyingPath(entry.path);
    setLastVerification(null);
    try {
      const result = await invoke<BackupVerification>('verify_backup', { backupPath: entry.path });
      setLastVerification({ path: entry.path, result });
    } catch (failure) {
      showToast(`تعذر فحص النسخة: ${typeof failure === 'string' ? failure : 'خطأ غير معروف'}`, 'error');
    } finally {
      setVerifyingPath(null);
    }
  };

  const closeRestore = () => {
    setRestoreCandidate(null);
    setRestoreWord('');
  };

  const restore = async (entry: BackupEntry) => {
    setRestoringPath(entry.path);
    let restored = false;
    try {
      await invoke('restore_backup', { backupPath: entry.path });
      restored = true;
      showToast(TEXT_RESTORED, 'success');
      closeRestore();
      await refreshAllData();
      await onList();
    } catch (failure) {
      if (!restored) showToast(formatErrorMessage(failure, 'فشلت استعادة النسخة الاحتياطية'), 'error');
    } finally {
      setRestoringPath(null);
    }
    if (restored) onDataReplaced();
  };

  const paths: readonly { label: string; path: string; folder: string }[] = [
    { label: 'ملف قاعدة البيانات', path: info.db_path, folder: info.data_dir },
    { label: 'مجلد البيانات', path: info.data_dir, folder: info.data_dir },
    { label: 'مجلد النسخ الاحتياطية', path: info.backup_dir, folder: info.backup_dir },
  ];

  return (
    <Card
      title="بيئة البيانات المحلية وأرشيف النسخ الاحتياطية"
      icon={<HardDrive className="h-5 w-5 text-sky-600" aria-hidden />}
      testId="card-data-environment"
      action={
        <span className="rounded-full bg-slate-900 px-3 py-1 text-xs font-bold text-white" data-testid="mode-badge">
          {info.is_portable ? 'وضع محمول Portable' : 'وضع مثبّت'} • v{info.version}
        </span>
      }
    >
      <div className="grid grid-cols-1 gap-4 xl:grid-cols-2">
        <div>
          <p className="mb-2 text-sm font-bold text-slate-800">مسارات التخزين المحلية</p>
          <div className="flex flex-col gap-2">
            {paths.map((row) => (
              <div key={row.label} data-testid="storage-path" className="rounded-2xl border border-slate-200 bg-slate-50 p-3">
                <p className="text-xs font-bold text-slate-500">{row.label}</p>
                <p dir="ltr" className="break-all text-left font-mono text-xs text-slate-800">
                  {row.path}
                </p>
                <div className="mt-2 flex flex-wrap gap-2">
                  <button type="button" className="inline-flex items-center gap-1 rounded-lg border border-slate-300 px-2 py-1 text-xs font-bold hover:bg-white" onClick={() => void copyPath(row.path)}>
                    {copiedPath === row.path ? <Check className="h-3.5 w-3.5 text-emerald-600" aria-hidden /> : <Copy className="h-3.5 w-3.5" aria-hidden />}
                    نسخ المسار
                  </button>
                  <button type="button" className="inline-flex items-center gap-1 rounded-lg border border-slate-300 px-2 py-1 text-xs font-bold hover:bg-white" onClick={() => void openFolder(row.folder)}>
                    <FolderOpen className="h-3.5 w-3.5" aria-hidden />
                    فتح المجلد في مدير الملفات
                  </button>
                </div>
              </div>
            ))}
          </div>

          <div className="mt-4 rounded-2xl border border-slate-200 bg-slate-50 p-3">
            <p className="text-sm font-bold text-slate-800">الاحتفاظ بالنسخ التلقائية</p>
            <p className="mt-1 text-xs leading-5 text-slate-500">
              ينشئ التطبيق نسخة SQLite تلقائية عند كل إقلاع وخروج، ويحتفظ بأحدث عدد محدد منها فقط (الأقدم تُنقل لسلة داخل المجلد).
            </p>
            <Form formRef={retentionChecks.formRef} className="mt-2" onSubmit={() => void saveRetention()}>
              <div className="flex items-center gap-2">
                <input
                  type="number"
                  data-testid="retention-input"
                  aria-label="عدد النسخ التلقائية المحتفظ بها"
                  aria-invalid={retentionChecks.messages.retention ? true : undefined}
                  aria-describedby={retentionChecks.messages.retention ? retentionMessageId : undefined}
                  min={MIN_AUTO_BACKUPS}
                  max={MAX_AUTO_BACKUPS}
                  step="any"
                  value={retention}
                  onChange={(event) => {
                    retentionChecks.clear('retention');
                    onRetentionChange(event.target.value);
                  }}
                  className={`${INPUT_SIZED} w-24 font-mono`}
                  dir="ltr"
                />
                <span className="flex gap-1 whitespace-nowrap text-sm text-slate-600">
                  <span>نسخة</span>
                  <span dir="ltr">(3–30)</span>
                </span>
                <button type="submit" data-testid="retention-save" className={BUTTON_DARK} disabled={savingRetention}>
                  حفظ
                </button>
              </div>
              <FieldMessage id={retentionMessageId} message={retentionChecks.messages.retention} />
            </Form>
          </div>
        </div>

        <div>
          <div className="mb-2 flex items-center justify-between gap-2">
            <p className="flex items-center gap-2 text-sm font-bold text-slate-800" data-testid="archive-heading">
              <Archive className="h-4 w-4" aria-hidden />
              أرشيف نسخ SQLite ({backups.length})
            </p>
            <button type="button" data-testid="list-backups" className={BUTTON_QUIET} disabled={listing} onClick={() => void onList()}>
              <RefreshCw className={`h-4 w-4 ${listing ? 'animate-spin' : ''}`} aria-hidden />
              تحديث القائمة
            </button>
          </div>
          {backups.length === 0 ? (
            <p className="rounded-2xl border-2 border-dashed border-slate-200 p-6 text-center text-sm text-slate-500" data-testid="archive-empty">
              لا توجد نسخ محفوظة بعد — تُنشأ أول نسخة تلقائياً عند إغلاق التطبيق.
            </p>
          ) : (
            <ul className="flex max-h-[28rem] flex-col gap-2 overflow-y-auto">
              {backups.map((entry) => (
                <li key={entry.path} data-testid="backup-row" className="rounded-2xl border border-slate-200 bg-slate-50 p-3">
                  <div className="flex items-center gap-2">
                    <div className="min-w-0 flex-1">
                      <p dir="ltr" className="truncate text-left font-mono text-xs font-bold text-slate-800" title={entry.filename} data-testid="backup-filename">
                        {entry.filename}
                      </p>
                      {/* Separate boxes, so the time, written left to right, never trades places with the size. */}
                      <p className="flex flex-wrap gap-x-1 text-xs text-slate-500">
                        <span dir="ltr">{backupTimeText(entry.created_at)}</span>
                        <span>•</span>
                        <span>{backupSizeText(entry.size_bytes)}</span>
                      </p>
                    </div>
                    <span className={`rounded-full px-2 py-0.5 text-xs font-bold ${entry.is_auto_backup ? 'bg-sky-100 text-sky-700' : 'bg-amber-100 text-amber-800'}`}>
                      {entry.is_auto_backup ? 'تلقائية' : 'يدوية'}
                    </span>
                    <button
                      type="button"
                      data-testid="verify-backup"
                      title="فحص سلامة النسخة وعدّادات جداولها"
                      className="rounded-lg border border-slate-300 px-2 py-1 text-xs font-bold hover:bg-white disabled:opacity-50"
                      disabled={archiveBusy}
                      onClick={() => void verify(entry)}
                    >
                      {verifyingPath === entry.path ? 'جارٍ الفحص...' : 'فحص'}
                    </button>
                    <button
                      type="button"
                      data-testid="restore-backup"
                      title="استعادة قاعدة البيانات من هذه النسخة"
                      className="rounded-lg border border-red-300 px-2 py-1 text-xs font-bold text-red-700 hover:bg-red-50 disabled:opacity-50"
                      disabled={archiveBusy}
                      onClick={() => {
                        setRestoreWord('');
                        setRestoreCandidate(entry);
                      }}
                    >
                      {restoringPath === entry.path ? 'جارٍ الاستعادة...' : 'استعادة'}
                    </button>
                  </div>
                  {lastVerification?.path === entry.path && <VerificationResult result={lastVerification.result} />}
                </li>
              ))}
            </ul>
          )}
          <p className="mt-3 text-xs leading-6 text-slate-500">
            الاستعادة تُدخل محتوى النسخة في قاعدة البيانات الحية مباشرةً بعد إنشاء نسخة أمان تلقائية — يُنصح بفحص النسخة قبل استعادتها. تصدير JSON أعلاه يبقى خيارك
            للنقل بين الأجهزة.
          </p>
        </div>
      </div>

      {restoreCandidate && (
        <ConfirmDialog
          title="استعادة قاعدة البيانات من نسخة"
          testId="restore-dialog"
          typed={{ label: 'لتأكيد الاستعادة اكتب كلمة ', word: WORD_RESTORE, value: restoreWord, onChange: setRestoreWord }}
          confirmTestId="confirm-restore"
          confirmLabel="استعادة النسخة الآن"
          runningLabel="جارٍ الاستعادة..."
          running={restoringPath !== null}
          onConfirm={() => void restore(restoreCandidate)}
          onCancel={closeRestore}
        >
          ستتم استعادة قاعدة البيانات من النسخة <bdi className="font-mono font-bold">{restoreCandidate.filename}</bdi> وسيُستبدل جميع البيانات الحالية
          بمحتواها. يُنشئ التطبيق نسخة أمان تلقائية قبل الاستعادة.
        </ConfirmDialog>
      )}
    </Card>
  );
}

function VerificationResult({ result }: { result: BackupVerification }) {
  if (!result.is_valid) {
    return (
      <p data-testid="verification" className="mt-2 text-xs font-bold text-red-700">
        النسخة تالفة! نتيجة الفحص: {result.integrity_result}
      </p>
    );
  }
  const counts = Object.entries(result.table_counts ?? {}).filter(([table]) => VERIFIED_TABLES.has(table));
  return (
    <div data-testid="verification" className="mt-2 text-xs">
      <p className="font-bold text-emerald-700">النسخة سليمة تماماً <bdi dir="ltr">(integrity: {result.integrity_result})</bdi></p>
      <div className="mt-1 flex flex-wrap gap-1" dir="ltr">
        {counts.map(([table, count]) => (
          <span key={table} className="rounded-md bg-white px-2 py-0.5 font-mono text-slate-600">
            {table}: {count}
          </span>
        ))}
      </div>
    </div>
  );
}

