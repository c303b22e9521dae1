// The onboarding tour: five cards over the whole window. Finishing it, by skipping
// or from the last card, records that it was seen; a failed write only logs, so
// the tour never stays open because of it.
import { BarChart3, Coins, ShieldCheck, Sparkles, Users } from 'lucide-react';
import { AnimatePresence, motion } from 'motion/react';
import { useRef, useState } from 'react';
import { appStorage } from '../../data/storage/appStorage';
import type { StorageAdapter } from '../../data/storage/adapter';
import { useDialogKeys } from '../../kit';

export const SETTING_ONBOARDING_DONE = 'onboarding_done';

export const ONBOARDING_CARDS = [
  {
    icon: Sparkles,
    title: 'أهلاً بك في زلفورا',
    body: 'نظام محلي بالكامل لإدارة خدمات العملاء والاشتراكات: عقود الخدمة، الفوترة الدورية، المقبوضات والمصاريف متعددة العملات، وتقارير موثقة جاهزة للطباعة — كل ذلك بدون إنترنت.',
  },
  {
    icon: Users,
    title: 'دليل العملاء واشتراكاتهم',
    body: 'أضف عملاءك من «دليل وسجل العملاء»، ثم فعّل لكل عميل خدمة من «اشتراكات وعقود العملاء». عند التفعيل يولّد النظام دورة التنفيذ الأولى وفاتورتها تلقائياً، ويوثّق سعر الصرف لحظة كل عملية مالية.',
  },
  {
    icon: Coins,
    title: 'الحركات المالية علينا ولنا',
    body: 'سجّل المستحقات على العملاء والالتزامات المترتبة عليكم بأي عملة. عند قبض دفعة يوزّعها النظام تلقائياً على أقدم المستحقات بنفس العملة، ويمكنك دائماً التوزيع يدوياً أو إبقاء جزء من الدفعة كرصيد غير موزّع.',
  },
  {
    icon: BarChart3,
    title: 'تقارير وكشوف موثقة',
    body: 'من «التقارير»: بيان الأرباح والخسائر بعملة موحّدة، كشف حساب عميل بتنسيق A4 رسمي جاهز للطباعة والتوقيع، توقعات الإيرادات من عقود التجديد، وتقرير أعمار الديون لمتابعة المتأخرات.',
  },
  {
    icon: ShieldCheck,
    title: 'النسخ الاحتياطي والأمان',
    body: 'ينشئ التطبيق نسخة SQLite تلقائية عند كل إقلاع وخروج، ومن الإعدادات تستطيع استعراض الأرشيف وفحصه واستعادته. كل مستخدم يدخل برمز PIN خاص به، ويمكنك تصدير نسخة JSON كاملة للنقل بين الأجهزة.',
  },
] as const;

export interface OnboardingTourProps {
  open: boolean;
  onClose: () => void;
  storage?: Pick<StorageAdapter, 'setSetting'>;
}

export function OnboardingTour({ open, onClose, storage = appStorage }: OnboardingTourProps) {
  if (!open) return null;
  return <Tour onClose={onClose} storage={storage} />;
}

function Tour({ onClose, storage }: { onClose: () => void; storage: Pick<StorageAdapter, 'setSetting'> }) {
  const [index, setIndex] = useState(0);
  const [finishing, setFinishing] = useState(false);
  const finished = useRef(false);
  const card = ONBOARDING_CARDS[index]!;
  const last = index === ONBOARDING_CARDS.length - 1;

  const finish = async () => {
    if (finished.current) return;
    finished.current = true;
    setFinishing(true);
    try {
      await storage.setSetting(SETTING_ONBOARDING_DONE, '1');
    } catch (failure) {
      console.error('Failed to persist onboarding flag:', failure);
    }
    onClose();
  };

  const button = 'rounded-xl px-5 py-2.5 text-sm font-bold transition disabled:opacity-50';
  // A modal like any dialog: the keys stay in it, and Escape skips the tour.
  const box = useRef<HTMLDivElement>(null);
  useDialogKeys(box, () => void finish());

  return (
    <div
      ref={box}
      role="dialog"
      aria-modal="true"
      aria-label="الجولة التعريفية"
      tabIndex={-1}
      className="fixed inset-0 z-40 outline-none flex select-none items-center justify-center overflow-y-auto bg-gradient-to-br from-slate-950 via-slate-900 to-indigo-950 p-4 text-white print:hidden"
      dir="rtl"
      data-testid="onboarding-tour"
    >
      <div className="my-auto flex w-full max-w-xl flex-col items-center gap-6">
        <AnimatePresence mode="wait">
          <motion.div
            key={index}
            initial={{ opacity: 0, x: 24 }}
            animate={{ opacity: 1, x: 0 }}
            exit={{ opacity: 0, x: -24 }}
            transition={{ duration: 0.25 }}
            className="w-full rounded-3xl border border-white/10 bg-white/5 p-8 text-center shadow-2xl backdrop-blur"
            data-testid="onboarding-card"
            data-card={index + 1}
          >
            <div className="mx-auto mb-4 flex h-16 w-16 items-center justify-center rounded-2xl bg-amber-400/15 text-amber-300">
              <card.icon className="h-9 w-9" aria-hidden />
            </div>
            <h2 className="mb-3 text-2xl font-bold">{card.title}</h2>
            <p className="leading-8 text-slate-300">{card.body}</p>
          </motion.div>
        </AnimatePresence>

        <div className="flex items-center gap-2" data-testid="onboarding-dots">
          {ONBOARDING_CARDS.map((c, i) => (
            <button
              key={c.title}
              type="button"
              title={`البطاقة ${i + 1}`}
              aria-label={`البطاقة ${i + 1}`}
              aria-current={i === index}
              onClick={() => setIndex(i)}
              className={`h-2.5 rounded-full transition-all ${i === index ? 'w-8 bg-amber-400' : 'w-2.5 bg-white/30 hover:bg-white/50'}`}
            />
          ))}
        </div>

        <div className="flex w-full flex-wrap items-center justify-between gap-3">
          <button type="button" onClick={finish} disabled={finishing} className={`${button} text-slate-300 hover:bg-white/10`}>
            تخطي الجولة
          </button>
          <div className="flex gap-2">
            {index > 0 && (
              <button type="button" onClick={() => setIndex(index - 1)} className={`${button} border border-white/20 hover:bg-white/10`}>
                السابق
              </button>
            )}
            {last ? (
              <button type="button" onClick={finish} disabled={finishing} className={`${button} bg-amber-400 text-slate-950 hover:bg-amber-300`}>
                ابدأ الاستخدام
              </button>
            ) : (
              <button type="button" onClick={() => setIndex(index + 1)} className={`${button} bg-amber-400 text-slate-950 hover:bg-amber-300`}>
                التالي
              </button>
            )}
          </div>
        </div>
      </div>
    </div>
  );
}
