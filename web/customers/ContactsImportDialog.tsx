// Importing contacts: paste text or pick a file, review the candidates page by
// page, then write the ticked ones as customers in one transaction.
import { useEffect, useRef, useState } from 'react';
import { useBusy } from '../shell/helpers/useBusy';
import { dialog, invoke, isDesktopHost } from '../data/host';
import { nextIdTime } from '../data/ids';
import { nowIso } from '../data/rules';
import { useApp } from '../data/store/useApp';
import { useToast } from '../data/toast';
import {
  FORMAT_LABELS,
  buildImportCandidates,
  importedCustomers,
  parseContactsGradually,
  readContactsFile,
  type ContactsFormat,
  type ImportCandidate,
} from './contacts';
import { pageWindow } from './listRules';
import { BUTTON_PLAIN, BUTTON_PRIMARY, Dialog, Pager, TextArea, TriStateCheckbox } from '../kit';
import { messageOf } from '../shell/helpers/errorMessage';

const PREVIEW_PAGE = 100;

// A text area holding more than this takes the page seconds to lay out, so a
// larger file is kept aside and analysed from there instead of being shown.
export const SHOWN_TEXT_LIMIT = 500_000;

const percent = new Intl.NumberFormat('ar-SY', { style: 'percent' });

const FORMATS: [ContactsFormat, string][] = [
  ['vcard', 'ملف vCard (جهات اتصال الهاتف)'],
  ['csv', 'جدول CSV'],
  ['text', 'نص حر (سطر لكل جهة)'],
];

const PLACEHOLDERS: Record<ContactsFormat, string> = {
  vcard: 'الصق هنا محتوى ملف .vcf كاملاً:\nBEGIN:VCARD\nFN:سامر الحلبي\nTEL:0944123456\nEMAIL:samer@example.com\nEND:VCARD',
  csv: 'الصق صفوف CSV (الاسم، الموبايل، البريد، المدينة):\nالاسم,الموبايل,البريد\nريم العلي,0933555111,reem@example.com',
  text: 'سطر لكل جهة — الاسم ثم الرقم مفصولين بفاصلة أو مسافة:\nمحمد الخطيب, 0955111222\nلينا حداد +963 944 777 888',
};

export interface ContactsImportDialogProps {
  format: ContactsFormat;
  onFormat: (format: ContactsFormat) => void;
  onClose: () => void;
  /** After a successful import. */
  onImported: () => void;
}

export function ContactsImportDialog({ format, onFormat, onClose, onImported }: ContactsImportDialogProps) {
  const { customers, bulkCreateEntities } = useApp();
  const { showToast } = useToast();
  const [step, setStep] = useState<'input' | 'preview'>('input');
  const [text, setText] = useState('');
  const [candidates, setCandidates] = useState<ImportCandidate[]>([]);
  const [page, setPage] = useState(1);
  const { busy: importing, run } = useBusy();
  const [reading, setReading] = useState(false);
  /** A picked file too large to show: its name and text. */
  const [keptFile, setKeptFile] = useState<{ name: string; text: string } | null>(null);
  /** While contacts are read: how far (0 to 1) once it takes long enough to tell; null otherwise. */
  const [progress, setProgress] = useState<number | null>(null);
  const [analysing, setAnalysing] = useState(false);
  // Closing the dialog stops a reading still under way.
  const stop = useRef<AbortController | null>(null);
  useEffect(() => {
    const controller = new AbortController();
    stop.current = controller;
    return () => controller.abort();
  }, []);
  const reader = () => ({ signal: stop.current?.signal, onProgress: setProgress });

  const preview = (found: ImportCandidate[]) => {
    setCandidates(found);
    setPage(1);
    setStep('preview');
  };

  const analyse = async () => {
    setAnalysing(true);
    try {
      const contacts = await parseContactsGradually(keptFile?.text ?? text, format, reader());
      if (contacts.length === 0) {
        showToast('لم يتم التعرف على أي جهة صالحة في النص المدخل. تأكد من وجود اسم ورقم هاتف لكل جهة.', 'warning');
        return;
      }
      preview(buildImportCandidates(contacts, customers));
    } catch {
      // Only a closed dialog stops the reading; nothing is left to tell.
    } finally {
      setAnalysing(false);
      setProgress(null);
    }
  };

  const pickFile = async () => {
    if (!isDesktopHost()) {
      showToast('اختيار الملفات متاح في نسخة سطح المكتب فقط — الصق المحتوى في المربع في وضع الويب.', 'warning');
      return;
    }
    setReading(true);
    try {
      const chosen = await dialog.open({
        title: 'اختر ملف الاستيراد (vCard أو CSV أو نص)',
        multiple: false,
        filters: [{ name: 'ملفات جهات الاتصال', extensions: ['vcf', 'vcard', 'csv', 'txt'] }],
      });
      const path = Array.isArray(chosen) ? chosen[0] : chosen;
      if (!path) return;
      const fileText = await invoke<string>('read_import_file', { path });
      const fileName = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
      const { format: detected, contacts } = await readContactsFile(fileName, fileText, reader());
      if (contacts.length === 0) {
        showToast(`لم يتم التعرف على أي جهة صالحة في الملف «${fileName}». تأكد من احتوائه أسماءً وأرقام هواتف.`, 'warning');
        return;
      }
      onFormat(detected);
      const large = fileText.length > SHOWN_TEXT_LIMIT;
      setText(large ? '' : fileText);
      setKeptFile(large ? { name: fileName, text: fileText } : null);
      preview(buildImportCandidates(contacts, customers));
    } catch (error) {
      if (stop.current?.signal.aborted) return;
      const message = messageOf(error);
      showToast(message ? `تعذر قراءة الملف: ${message}` : 'حدث خطأ أثناء قراءة الملف.', 'error');
    } finally {
      setReading(false);
      setProgress(null);
    }
  };

  const selected = candidates.filter((c) => c.selected);
  const duplicates = candidates.filter((c) => c.isDuplicate).length;
  const allSelected = candidates.length > 0 && selected.length === candidates.length;
  const pageAt = pageWindow(candidates.length, page, PREVIEW_PAGE);
  const shown = candidates.slice(pageAt.first - 1, pageAt.last);

  const toggle = (index: number) => setCandidates((old) => old.map((c, i) => (i === index ? { ...c, selected: !c.selected } : c)));
  const toggleAll = () => setCandidates((old) => old.map((c) => ({ ...c, selected: !allSelected })));

  const runImport = () =>
    run(async () => {
      if (selected.length === 0) return;
      try {
        const records = importedCustomers(
          selected,
          format,
          nextIdTime(),
          nowIso(),
          customers.map((customer) => customer.customerCode),
        );
        const count = await bulkCreateEntities('customers', records, `استيراد دفعة: ${records.length} جهة عبر ${FORMAT_LABELS[format]}`);
        showToast(`تم استيراد ${count} جهة جديدة بنجاح إلى دليل العملاء.`, 'success');
        onImported();
        onClose();
      } catch (error) {
        const message = messageOf(error);
        showToast(message ? `فشل الاستيراد الدفعي: ${message}` : 'حدث خطأ أثناء الاستيراد الجماعي — لم تُضف أي بيانات جزئياً.', 'error');
      }
    });

  return (
    <Dialog title="استيراد دفعة جهات (عملاء)" testId="contacts-import" width="2xl" closeButton busy={importing} onClose={onClose}>
      {step === 'input' ? (
        <div className="flex flex-col gap-3">
          <button type="button" className={`${BUTTON_PLAIN} w-full border-dashed py-3`} disabled={reading || analysing} onClick={pickFile}>
            {reading ? 'جارٍ قراءة الملف...' : 'اختيار ملف من الجهاز (vcf / csv / txt) — يدعم العربية Windows-1256'}
          </button>
          <p className="text-center text-xs text-slate-400">أو الصق المحتوى يدوياً</p>
          <div className="flex flex-wrap gap-2">
            {FORMATS.map(([value, label]) => (
              <button
                key={value}
                type="button"
                aria-pressed={format === value}
                className={`rounded-xl border px-3 py-1.5 text-sm font-bold ${format === value ? 'border-amber-500 bg-amber-50 text-amber-800' : 'border-slate-300 text-slate-600'}`}
                onClick={() => onFormat(value)}
              >
                {label}
              </button>
            ))}
          </div>
          {keptFile ? (
            <div data-testid="kept-file" className="flex flex-col items-start gap-2 rounded-xl border border-slate-300 bg-slate-50 p-3 text-sm text-slate-700">
              <span>
                نص الملف «{keptFile.name}» كبير ({(keptFile.text.length / 1_000_000).toLocaleString('ar-SY', { maximumFractionDigits: 1 })} مليون حرف) فلا يُعرض
                هنا، ويُحلَّل كما قُرئ من الجهاز.
              </span>
              <button type="button" className={BUTTON_PLAIN} disabled={analysing} onClick={() => setKeptFile(null)}>
                لصق نص آخر بدلاً منه
              </button>
            </div>
          ) : (
            <TextArea className="font-mono" rows={10} dir="rtl" placeholder={PLACEHOLDERS[format]} value={text} onChange={(e) => setText(e.target.value)} />
          )}
          {progress !== null && (
            <div data-testid="contacts-progress" className="flex items-center gap-3 text-sm text-slate-600">
              <div
                role="progressbar"
                aria-label="تقدم قراءة الجهات"
                aria-valuemin={0}
                aria-valuemax={100}
                aria-valuenow={Math.round(progress * 100)}
                className="h-1.5 flex-1 overflow-hidden rounded-full bg-slate-200"
              >
                <div className="h-full rounded-full bg-amber-500" style={{ width: `${progress * 100}%` }} />
              </div>
              <span>جارٍ قراءة الجهات: {percent.format(progress)}</span>
            </div>
          )}
          <p className="rounded-xl bg-amber-50 p-3 text-xs text-amber-900">
            💡 يُوحَّد رقم الهاتف تلقائياً (09 / +963 / 00963) لكشف المكرر مع الدليل الحالي، وتبقى الجهات المكررة غير محددة افتراضياً.
          </p>
          <div className="flex justify-end gap-2">
            <button type="button" className={BUTTON_PLAIN} onClick={onClose}>
              إلغاء
            </button>
            <button type="button" className={BUTTON_PRIMARY} disabled={(!keptFile && !text.trim()) || analysing || reading} onClick={analyse}>
              تحليل ومعاينة ←
            </button>
          </div>
        </div>
      ) : (
        <div className="flex flex-col gap-3">
          <div className="flex flex-wrap items-center gap-3 text-sm">
            <label className="flex items-center gap-2 font-bold">
              <TriStateCheckbox checked={allSelected} some={selected.length > 0} onChange={toggleAll} />
              تحديد الكل ({candidates.length})
            </label>
            <span data-testid="import-summary" className="text-slate-600">
              {selected.length} محدد للاستيراد
              {duplicates > 0 ? ` • ${duplicates} مكرر أو بلا رقم صالح (غير محدد)` : ''}
            </span>
          </div>
          <ul className="flex flex-col gap-1">
            {shown.map((candidate, i) => {
              const index = pageAt.first - 1 + i;
              return (
                <li key={index} data-testid="import-candidate" className={`rounded-xl border p-2 text-sm ${candidate.isDuplicate ? 'border-amber-200 bg-amber-50' : 'border-slate-200 bg-white'}`}>
                  <label className="flex flex-wrap items-center gap-3">
                    <input type="checkbox" checked={candidate.selected} onChange={() => toggle(index)} />
                    <span className="font-bold">{candidate.name}</span>
                    <span dir="ltr" className="font-mono text-slate-600">
                      {candidate.rawMobile}
                    </span>
                    {candidate.email ? <span className="text-slate-500">{candidate.email}</span> : null}
                    {candidate.isDuplicate && (
                      <span className="rounded-lg bg-amber-200 px-2 py-0.5 text-xs font-bold text-amber-900">{candidate.mobile ? 'مكرر في الدليل' : 'رقم غير صالح'}</span>
                    )}
                  </label>
                </li>
              );
            })}
          </ul>
          {candidates.length > PREVIEW_PAGE && (
            <div className="flex items-center justify-between gap-2 text-sm">
              <span>
                عرض {pageAt.first}–{pageAt.last} من {candidates.length} مرشح
              </span>
              <Pager page={pageAt.page} pages={pageAt.pages} position={`صفحة ${pageAt.page} من ${pageAt.pages}`} onPage={setPage} />
            </div>
          )}
          <div className="flex justify-between gap-2">
            <button type="button" className={BUTTON_PLAIN} onClick={() => setStep('input')}>
              → رجوع للنص
            </button>
            <div className="flex gap-2">
              <button type="button" className={BUTTON_PLAIN} onClick={onClose}>
                إلغاء
              </button>
              <button type="button" className={BUTTON_PRIMARY} disabled={selected.length === 0 || importing} onClick={runImport}>
                {importing ? 'جارٍ الاستيراد...' : `استيراد ${selected.length} جهة`}
              </button>
            </div>
          </div>
        </div>
      )}
    </Dialog>
  );
}
