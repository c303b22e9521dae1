// Downloading and installing an offered version through the host's signed
// updater, then restarting. The dialog cannot be closed while the package is
// downloading or installing, so the updater's progress always has somewhere to go.
import { useRef, useState } from 'react';
import { invoke } from '../../data/host';
import { PRODUCT_PAGE_URL } from '../../data/news/newsFeed';
import { installUpdate } from '../../data/news/updates';
import { useApp } from '../../data/store/useApp';
import { APP_TITLE } from '../branding';
import { openExternal } from '../helpers/external';
import { CloseButton, DialogFrame } from '../../kit';
import { formatFileSize } from '../../data/news/updates';
import { downloadPercent, updateFailureText } from './updateProgress';

type Phase = 'info' | 'downloading' | 'installing' | 'error';

/** The text of downloadProgressText, each size isolated so its Arabic unit stays beside its number. */
function DownloadProgress({ downloaded, total }: { downloaded: number; total: number | undefined }) {
  const percent = downloadPercent(downloaded, total);
  if (percent === undefined) return <bdi dir="ltr">{formatFileSize(downloaded)}</bdi>;
  return (
    <>
      {percent}% (<bdi dir="ltr">{formatFileSize(downloaded)}</bdi> / <bdi dir="ltr">{formatFileSize(total!)}</bdi>)
    </>
  );
}

export function UpdateDialog() {
  const { updateAvailable, updateRaw, isPortable, appVersion, closeUpdate, dismissUpdate } = useApp();
  const [phase, setPhase] = useState<Phase>('info');
  const [downloaded, setDownloaded] = useState(0);
  const [total, setTotal] = useState<number | undefined>(undefined);
  const [failure, setFailure] = useState('');
  const running = useRef(false);

  if (!updateAvailable) return null;
  const closable = phase === 'info' || phase === 'error';
  const close = () => {
    if (closable) closeUpdate();
  };
  const later = async () => {
    await dismissUpdate();
    closeUpdate();
  };

  const install = async () => {
    if (running.current) return;
    running.current = true;
    setPhase('downloading');
    setDownloaded(0);
    setTotal(undefined);
    try {
      if (!updateRaw) throw new Error('لا يوجد تحديث جاهز للتثبيت');
      await installUpdate(updateRaw, (bytes, size) => {
        setDownloaded(bytes);
        setTotal(size);
      });
      setPhase('installing');
      await invoke('restart_app');
    } catch (error) {
      setFailure(updateFailureText(error));
      setPhase('error');
    } finally {
      running.current = false;
    }
  };

  const percent = downloadPercent(downloaded, total);
  const primary = 'rounded-xl px-5 py-2.5 text-sm font-bold transition disabled:opacity-50';

  return (
    <DialogFrame animated label={`تحديث ${APP_TITLE}`} layer="z-[35]" boxClass="flex max-h-full flex-col overflow-hidden bg-white max-w-lg rounded-2xl" closeOnBackdrop onClose={close} testId="update-dialog">
      <header className="flex items-start justify-between gap-3 bg-gradient-to-l from-blue-700 to-sky-500 p-5 text-white">
        <div>
          <h2 className="text-lg font-bold">🔄 تحديث {APP_TITLE}</h2>
          <p className="mt-1 text-sm text-white/85">يتوفر إصدار جديد من البرنامج — بياناتك في أمان ولن تتأثر بالتحديث.</p>
        </div>
        {closable && <CloseButton onClick={close} dark />}
      </header>
      <div className="flex min-h-0 flex-col gap-4 overflow-y-auto p-5" data-phase={phase}>
        <div className="flex items-center gap-3 rounded-xl border border-blue-100 bg-blue-50 p-3 text-sm">
          <span className="text-2xl" aria-hidden>
            ✨
          </span>
          <div>
            <p>
              يتوفر إصدار جديد:{' '}
              <bdi dir="ltr" className="font-bold text-blue-800" data-testid="update-offered">
                {updateAvailable.version}
              </bdi>
            </p>
            <p className="text-slate-500">
              الإصدار المثبت حالياً: <bdi dir="ltr">{appVersion}</bdi>
            </p>
          </div>
        </div>

        {phase === 'info' && (
          <>
            {updateAvailable.notes && (
              <div>
                <p className="mb-1 text-sm font-bold text-slate-700">جديد هذا الإصدار:</p>
                <p className="max-h-48 overflow-y-auto whitespace-pre-line rounded-xl bg-slate-50 p-3 text-sm leading-7 text-slate-600" data-testid="update-notes">
                  {updateAvailable.notes}
                </p>
              </div>
            )}
            {isPortable ? (
              <>
                <p className="rounded-xl bg-amber-50 p-3 text-sm leading-7 text-amber-900">
                  🧳 النسخة المحمولة لا تُحدَّث ذاتياً: نزّل النسخة الجديدة من موقع الشركة واستبدل بها مجلد البرنامج القديم — مجلد Data الذي يحوي بياناتك يبقى كما هو.
                </p>
                <div className="flex gap-2">
                  <button type="button" onClick={() => void openExternal(PRODUCT_PAGE_URL)} className={`${primary} bg-blue-700 text-white hover:bg-blue-600`}>
                    🌐 فتح صفحة التنزيل
                  </button>
                  <button type="button" onClick={() => void later()} className={`${primary} text-slate-600 hover:bg-slate-100`}>
                    لاحقاً
                  </button>
                </div>
              </>
            ) : (
              <>
                <p className="rounded-xl bg-emerald-50 p-3 text-sm leading-7 text-emerald-800">
                  التحديث يستبدل ملفات البرنامج فقط، ولا يمس بياناتك ولا إعداداتك.
                </p>
                <div className="flex gap-2">
                  <button type="button" onClick={() => void install()} className={`${primary} bg-blue-700 text-white hover:bg-blue-600`} data-testid="update-install">
                    ⬇️ تنزيل وتثبيت
                  </button>
                  <button type="button" onClick={() => void later()} className={`${primary} text-slate-600 hover:bg-slate-100`}>
                    لاحقاً
                  </button>
                </div>
              </>
            )}
          </>
        )}

        {phase === 'downloading' && (
          <div className="flex flex-col gap-2">
            <div className="flex items-center justify-between text-sm">
              <p className="font-bold text-slate-700">جارٍ تنزيل التحديث...</p>
              <p dir="ltr" className="text-slate-500" data-testid="update-progress-text">
                <DownloadProgress downloaded={downloaded} total={total} />
              </p>
            </div>
            <div className="h-3 overflow-hidden rounded-full bg-slate-200">
              <div className="h-full rounded-full bg-blue-600 transition-all" style={{ width: `${percent ?? 0}%` }} data-testid="update-progress-bar" />
            </div>
            <p className="text-xs text-slate-500">💡 اترك النافذة مفتوحة — عند اكتمال التنزيل يبدأ التثبيت ويُعاد تشغيل التطبيق تلقائياً.</p>
          </div>
        )}

        {phase === 'installing' && <p className="text-sm font-bold text-blue-800">اكتمل التنزيل — يبدأ التثبيت الآن ويُعاد تشغيل التطبيق...</p>}

        {phase === 'error' && (
          <div className="flex flex-col gap-3">
            <div className="rounded-xl bg-red-50 p-3 text-sm text-red-800">
              <p className="font-bold">تعذر تنزيل التحديث أو تثبيته:</p>
              <p dir="ltr" className="mt-1 break-all font-mono text-xs" data-testid="update-error">
                {failure}
              </p>
            </div>
            <p className="text-sm text-slate-600">تحقق من اتصال الإنترنت ثم أعد المحاولة — بياناتك لم تتأثر بشيء.</p>
            <div className="flex gap-2">
              <button type="button" onClick={() => void install()} className={`${primary} bg-blue-700 text-white hover:bg-blue-600`}>
                إعادة المحاولة
              </button>
              <button type="button" onClick={closeUpdate} className={`${primary} text-slate-600 hover:bg-slate-100`}>
                إغلاق
              </button>
            </div>
          </div>
        )}
      </div>
    </DialogFrame>
  );
}
