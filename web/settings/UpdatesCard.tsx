// The installed version and a check for a newer one; a portable copy only
// explains how it is updated by hand.
import { Luggage, RefreshCw, Rocket, Sparkles } from 'lucide-react';
import { useState } from 'react';
import { useApp } from '../data/store/useApp';
import type { UpdateCheckOutcome } from '../data/news/types';
import { BUTTON_DARK, BUTTON_SAFE } from '../kit';
import { Card } from './Card';

export const TEXT_PORTABLE_UPDATES =
  'النسخة المحمولة لا تُحدَّث ذاتياً — عند صدور إصدار جديد نزّل الحزمة الكاملة من موقع الشركة واستبدل بها مجلد البرنامج، ومجلد Data الذي يحوي بياناتك يبقى كما هو.';

type CheckMessage = { text: string; ok: boolean };

export function checkOutcomeMessage(outcome: UpdateCheckOutcome | unknown): CheckMessage {
  if (outcome === 'available') return { text: 'تم العثور على إصدار جديد! استخدم زر «عرض التفاصيل والتثبيت» أدناه.', ok: true };
  if (outcome === 'up-to-date') return { text: 'أنت تستخدم أحدث إصدار متاح حالياً — لا يوجد جديد.', ok: true };
  return { text: 'تعذر التحقق من التحديثات. تأكد من اتصال الإنترنت ثم أعد المحاولة.', ok: false };
}

export function UpdatesCard() {
  const { appVersion, isPortable, updateAvailable, checkForUpdates, openUpdate } = useApp();
  const [checking, setChecking] = useState(false);
  const [message, setMessage] = useState<CheckMessage | null>(null);

  const check = async () => {
    setChecking(true);
    setMessage(null);
    try {
      setMessage(checkOutcomeMessage(await checkForUpdates(true)));
    } catch (failure) {
      console.error('Update check failed', failure);
      setMessage({ text: 'حدث خطأ غير متوقع أثناء التحقق من التحديثات.', ok: false });
    } finally {
      setChecking(false);
    }
  };

  return (
    <Card title="تحديثات التطبيق" icon={<Rocket className="h-5 w-5 text-indigo-600" aria-hidden />} testId="card-updates">
      <p className="text-sm text-slate-700">
        الإصدار المثبت حالياً: <span className="font-mono font-bold" data-testid="installed-version">{appVersion}</span>
      </p>
      {isPortable ? (
        <p className="mt-3 flex gap-2 rounded-2xl bg-amber-50 p-3 text-sm leading-7 text-amber-900" data-testid="portable-update-note">
          <Luggage className="mt-1 h-4 w-4 shrink-0" aria-hidden />
          {TEXT_PORTABLE_UPDATES}
        </p>
      ) : (
        <>
          <div className="mt-3 flex flex-wrap gap-2">
            {updateAvailable && (
              <button type="button" className={BUTTON_SAFE} onClick={openUpdate}>
                <Sparkles className="h-4 w-4" aria-hidden />
                يتوفر إصدار جديد: {updateAvailable.version} — عرض التفاصيل والتثبيت
              </button>
            )}
            <button type="button" data-testid="check-updates" className={BUTTON_DARK} disabled={checking} onClick={() => void check()}>
              <RefreshCw className={`h-4 w-4 ${checking ? 'animate-spin' : ''}`} aria-hidden />
              {checking ? 'جارٍ التحقق...' : 'التحقق من التحديثات الآن'}
            </button>
          </div>
          {message && (
            <p data-testid="update-check-message" className={`mt-3 text-sm font-bold ${message.ok ? 'text-emerald-700' : 'text-red-700'}`}>
              {message.text}
            </p>
          )}
          <p className="mt-3 text-xs leading-6 text-slate-500">
            يتحقق التطبيق تلقائياً من الإصدارات الجديدة كل 6 ساعات عند توفر الإنترنت، ويكتفي بإشعار هادئ دون أي مقاطعة. تثبيت التحديث لا يمس بياناتك ونسخك
            الاحتياطية.
          </p>
        </>
      )}
    </Card>
  );
}
