// JSON backup export and import, the factory reset and the demonstration
// scenario. Every action that replaces data asks for its typed word first.
import { DatabaseZap, Download, Drama, Save, ShieldAlert, Upload, Wrench } from 'lucide-react';
import { useState, type ChangeEvent, type ReactNode } from 'react';
import { useApp } from '../data/store/useApp';
import { backupFileName, saveBackupFile } from '../shell/helpers/backupFile';
import { formatErrorMessage } from '../shell/helpers/errorMessage';
import { useToast } from '../data/toast/toastContext';
import { BUTTON_DANGER, BUTTON_DARK, BUTTON_PRIMARY, BUTTON_QUIET, BUTTON_SAFE, ConfirmDialog, Dialog, TypedWordField, isTypedWord } from '../kit';
import { Card } from './Card';
import { WORD_REPLACE, WORD_RESET, WORD_RESTORE } from './settingsRules';

export const TEXT_RESET_CANCELLED = 'أُلغي التصفير بالكامل — لا حذف قبل اكتمال حفظ النسخة الاحتياطية.';

export interface MaintenanceCardProps {
  /** After an import replaced the data: users and settings are read again and the user logs in anew. */
  onDataReplaced: () => void;
}

export function MaintenanceCard({ onDataReplaced }: MaintenanceCardProps) {
  const app = useApp();
  const { showToast } = useToast();
  const [exporting, setExporting] = useState(false);
  const [importCandidate, setImportCandidate] = useState<{ name: string; text: string } | null>(null);
  const [resetOpen, setResetOpen] = useState(false);
  const [scenarioOpen, setScenarioOpen] = useState(false);
  const [scenarioRunning, setScenarioRunning] = useState(false);

  const exportFile = async () => {
    setExporting(true);
    try {
      const text = await app.exportBackup();
      const result = await saveBackupFile(text, backupFileName());
      if (result.status === 'cancelled') showToast('تم إلغاء عملية التصدير.', 'info');
      else if (result.path) showToast(`تم حفظ النسخة الاحتياطية بنجاح في: ${result.path}`, 'success');
      else showToast('تم تصدير النسخة الاحتياطية بنجاح! احتفظ بملف الـ JSON في مكان آمن.', 'success');
    } catch (failure) {
      console.error('Backup export failed', failure);
      showToast(formatErrorMessage(failure, 'فشل تصدير ملف النسخة الاحتياطية'), 'error');
    } finally {
      setExporting(false);
    }
  };

  const chooseFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    // Reset at once, so that choosing the same file again is a change too.
    event.target.value = '';
    if (!file) return;
    try {
      const text = await file.text();
      setImportCandidate({ name: file.name, text });
    } catch (failure) {
      console.error('Reading the backup file failed', failure);
      showToast('تعذر قراءة الملف المحدد — حاول مجدداً.', 'error');
    }
  };

  return (
    <Card
      title={
        <span>
          أدوات الصيانة والسلامة للـ <bdi className="whitespace-nowrap">Local-First</bdi>
        </span>
      }
      icon={<Wrench className="h-5 w-5 text-slate-600" aria-hidden />} testId="card-maintenance">
      <div className="flex flex-col gap-4 text-sm">
        <Block title="نسخة احتياطية للبيانات" hint="يحفظ نسخة كاملة من كل العملاء والعمليات المالية في ملف JSON واحد.">
          <button type="button" data-testid="export-json" className={BUTTON_SAFE} disabled={exporting} onClick={() => void exportFile()}>
            <Download className="h-4 w-4" aria-hidden />
            <span>
              تصدير وتحميل النسخة الاحتياطية <bdi>(JSON Backup)</bdi>
            </span>
          </button>
        </Block>

        <Block
          title="استيراد واستعادة البيانات"
          hint="اختر ملف نسخ احتياطي سابق بصيغة JSON لاسترجاع ومطابقة كافة حساباتك وعملياتك بدقة تامة."
        >
          <label className={`${BUTTON_DARK} relative cursor-pointer`}>
            <Upload className="h-4 w-4" aria-hidden />
            <span>
              رفع واستعادة نسخة <bdi>(Restore JSON)</bdi>
            </span>
            <input type="file" accept=".json" data-testid="import-json" className="sr-only" onChange={(e) => void chooseFile(e)} />
          </label>
        </Block>

        <Block
          title="مسح وتصفير قاعدة البيانات"
          hint="سيؤدي هذا الإجراء إلى حذف جميع سجلات العملاء والعقود والمقبوضات بشكل نهائي للعودة لوضع المصنع النظيف."
        >
          <button type="button" data-testid="open-reset" className={BUTTON_DANGER} onClick={() => setResetOpen(true)}>
            <DatabaseZap className="h-4 w-4" aria-hidden />
            تصفير وإعادة تعيين المصنع
          </button>
        </Block>

        <Block
          title="تحميل سيناريو حلب التجريبي"
          icon={<Drama className="h-4 w-4 text-amber-600" aria-hidden />}
          hint="حمّل بيانات واقعية لـ 35 شركة من حلب مع خدمات وعقود وفواتير ومهام — مثالي للعروض التوضيحية."
        >
          <button
            type="button"
            data-testid="open-scenario"
            className={BUTTON_PRIMARY}
            disabled={scenarioRunning}
            onClick={() => setScenarioOpen(true)}
          >
            <Drama className="h-4 w-4" aria-hidden />
            {scenarioRunning ? 'جارٍ تحميل السيناريو...' : 'تحميل سيناريو حلب'}
          </button>
        </Block>
      </div>

      {importCandidate && (
        <ImportDialog
          candidate={importCandidate}
          onClose={() => setImportCandidate(null)}
          onImported={onDataReplaced}
        />
      )}
      {resetOpen && <ResetDialog onClose={() => setResetOpen(false)} />}
      {scenarioOpen && (
        <ScenarioDialog running={scenarioRunning} setRunning={setScenarioRunning} onClose={() => setScenarioOpen(false)} />
      )}
    </Card>
  );
}

function Block({ title, hint, icon, children }: { title: string; hint: string; icon?: ReactNode; children: ReactNode }) {
  return (
    <div className="rounded-2xl border border-slate-200 bg-slate-50 p-3">
      <p className="flex items-center gap-1.5 font-bold text-slate-800">
        {icon}
        {title}
      </p>
      <p className="mb-2 mt-1 text-xs leading-5 text-slate-500">{hint}</p>
      <div className="flex flex-col">{children}</div>
    </div>
  );
}

function ImportDialog({
  candidate,
  onClose,
  onImported,
}: {
  candidate: { name: string; text: string };
  onClose: () => void;
  onImported: () => void;
}) {
  const { importBackup } = useApp();
  const { showToast } = useToast();
  const [word, setWord] = useState('');
  const [running, setRunning] = useState(false);

  const confirm = async () => {
    setRunning(true);
    let imported = false;
    try {
      // The import reports its own success; a second toast here would say it twice.
      imported = await importBackup(candidate.text);
      onClose();
    } catch (failure) {
      showToast(formatErrorMessage(failure, 'الملف المرفوع غير صالح أو غير متوافق'), 'error');
    } finally {
      setRunning(false);
    }
    if (imported) onImported();
  };

  return (
    <ConfirmDialog
      title="استعادة نسخة احتياطية (JSON)"
      testId="import-dialog"
      typed={{ label: 'لتأكيد الاستعادة اكتب كلمة ', word: WORD_RESTORE, value: word, onChange: setWord }}
      confirmTestId="confirm-import"
      confirmLabel="استعادة البيانات الآن"
      runningLabel="جارٍ الاستعادة..."
      running={running}
      onConfirm={() => void confirm()}
      onCancel={onClose}
    >
      سيؤدي استيراد الملف <bdi className="font-mono font-bold">{candidate.name}</bdi> إلى{' '}
      <strong className="text-red-700">استبدال كافة البيانات الحالية</strong> في التطبيق ببيانات الملف. تأكد أنه النسخة الصحيحة قبل المتابعة.
    </ConfirmDialog>
  );
}

const DELETED_ITEMS = [
  'العملاء وكل بياناتهم',
  'العقود والخدمات ودورات التجديد',
  'المهام وقوائم العمل',
  'المستحقات والدفعات المقبوضة وتوزيعاتها',
  'التزامات الذمة والمدفوعات المصروفة',
  'سجلات التواصل والتنبيهات المنتجة',
  'سجل النشاط وتاريخ أسعار الصرف',
];
const KEPT_ITEMS = ['المستخدمون ورموز الدخول', 'بيانات الملف التعريفي للشركة', 'العملات الافتراضية (دولار + ليرة)', 'قواعد التنبيه والقوالب الافتراضية'];

function ResetDialog({ onClose }: { onClose: () => void }) {
  const { exportBackup, clearDemoDataAndStartFresh } = useApp();
  const { showToast } = useToast();
  const [step, setStep] = useState<1 | 2>(1);
  const [word, setWord] = useState('');
  const [running, setRunning] = useState(false);
  const confirmed = isTypedWord(word, WORD_RESET);

  const backupThenReset = async () => {
    setRunning(true);
    try {
      const text = await exportBackup();
      const saved = await saveBackupFile(text, backupFileName());
      if (saved.status === 'cancelled') {
        showToast(TEXT_RESET_CANCELLED, 'info');
        return;
      }
      if (await clearDemoDataAndStartFresh()) {
        showToast(
          saved.path
            ? `تم حفظ نسخة احتياطية في ${saved.path} ثم تصفير قاعدة البيانات بنجاح.`
            : 'تم حفظ نسخة احتياطية ثم تصفير قاعدة البيانات بنجاح.',
          'success',
        );
        onClose();
      }
    } catch (failure) {
      showToast(formatErrorMessage(failure, 'فشل التصفير — لم يُحذف أي شيء'), 'error');
    } finally {
      setRunning(false);
    }
  };

  const resetOnly = async () => {
    setRunning(true);
    try {
      if (await clearDemoDataAndStartFresh()) {
        showToast('تم تصفير قاعدة البيانات والعودة لوضع المصنع النظيف.', 'success');
        onClose();
      }
    } catch (failure) {
      showToast(formatErrorMessage(failure, 'فشل تصفير قاعدة البيانات'), 'error');
    } finally {
      setRunning(false);
    }
  };

  if (step === 1) {
    return (
      <Dialog title="تصفير قاعدة البيانات" testId="reset-dialog" tone="danger" onClose={onClose}>
        <p className="text-sm leading-7 text-slate-600">هذا الإجراء يعيد التطبيق إلى وضع المصنع النظيف. راجع القائمتين بعناية قبل المتابعة:</p>
        <div className="mt-3 grid grid-cols-2 gap-3 text-xs leading-6">
          <div className="rounded-2xl border border-red-200 bg-red-50 p-3 text-red-900">
            <p className="mb-1 font-bold">سيُحذف نهائياً:</p>
            <ul>
              {DELETED_ITEMS.map((item) => (
                <li key={item}>• {item}</li>
              ))}
            </ul>
          </div>
          <div className="rounded-2xl border border-emerald-200 bg-emerald-50 p-3 text-emerald-900">
            <p className="mb-1 font-bold">سيبقى دون مساس:</p>
            <ul>
              {KEPT_ITEMS.map((item) => (
                <li key={item}>• {item}</li>
              ))}
            </ul>
          </div>
        </div>
        <div className="mt-5 flex justify-end gap-2">
          <button type="button" className={BUTTON_QUIET} onClick={onClose}>
            إلغاء
          </button>
          <button type="button" data-testid="reset-next" className={BUTTON_DANGER} onClick={() => setStep(2)}>
            متابعة إلى التأكيد النهائي
          </button>
        </div>
      </Dialog>
    );
  }

  return (
    <Dialog title="تصفير قاعدة البيانات — التأكيد النهائي" testId="reset-dialog" tone="danger" busy={running} onClose={onClose}>
      <p className="flex gap-2 text-sm leading-7 text-slate-600">
        <ShieldAlert className="mt-1 h-5 w-5 shrink-0 text-red-600" aria-hidden />
        <span>
          أنت على بعد خطوة واحدة من حذف جميع بيانات العمل نهائياً بلا إمكانية تراجع. اكتب كلمة التأكيد ثم اختر طريقة التنفيذ —{' '}
          <strong className="text-red-700">ننصح بشدة بحفظ نسخة احتياطية أولاً</strong>.
        </span>
      </p>
      <TypedWordField label="لتأكيد التصفير اكتب كلمة " word={WORD_RESET} value={word} onChange={setWord} disabled={running} />
      <div className="mt-5 flex flex-col gap-2">
        <button
          type="button"
          data-testid="reset-with-backup"
          className={BUTTON_SAFE}
          disabled={running || !confirmed}
          onClick={() => void backupThenReset()}
        >
          <Save className="h-4 w-4" aria-hidden />
          {running ? 'جارٍ التنفيذ...' : 'حفظ نسخة احتياطية ثم تصفير (موصى به)'}
        </button>
        <button type="button" data-testid="reset-direct" className={BUTTON_DANGER} disabled={running || !confirmed} onClick={() => void resetOnly()}>
          تصفير مباشر بدون نسخة احتياطية
        </button>
        <button type="button" className={BUTTON_QUIET} disabled={running} onClick={onClose}>
          إلغاء — لا أريد التصفير
        </button>
      </div>
    </Dialog>
  );
}

function ScenarioDialog({
  running,
  setRunning,
  onClose,
}: {
  running: boolean;
  setRunning: (running: boolean) => void;
  onClose: () => void;
}) {
  const { loadAleppoDemoScenario } = useApp();
  const { showToast } = useToast();
  const [word, setWord] = useState('');

  const confirm = async () => {
    setRunning(true);
    try {
      await loadAleppoDemoScenario();
      onClose();
    } catch (failure) {
      showToast(formatErrorMessage(failure, 'فشل تحميل السيناريو التجريبي'), 'error');
    } finally {
      setRunning(false);
    }
  };

  return (
    <ConfirmDialog
      title="تحميل سيناريو حلب التجريبي"
      testId="scenario-dialog"
      typed={{ label: 'لتأكيد الاستبدال اكتب كلمة ', word: WORD_REPLACE, value: word, onChange: setWord }}
      confirmTestId="confirm-scenario"
      confirmLabel="استبدال البيانات وتحميل السيناريو"
      runningLabel="جارٍ التحميل..."
      running={running}
      onConfirm={() => void confirm()}
      onCancel={onClose}
    >
      سيتم <strong className="text-red-700">استبدال جميع البيانات الحالية</strong> بسيناريو حلب التجريبي (35 شركة، 45 خدمة، 60 فاتورة ومستحقاً، مهام
      وسجلات تواصل). مثالي للعروض التوضيحية والتدريب.
    </ConfirmDialog>
  );
}
