// Stands where the owner-PIN recovery dialog opens until that dialog is built.
import { KeyRound, X } from 'lucide-react';

export function PinRecoveryPlaceholder({ onClose }: { onClose: () => void }) {
  return (
    <div className="fixed inset-0 z-[60] flex items-center justify-center bg-slate-950/70 p-4" dir="rtl">
      <div role="dialog" aria-modal="true" aria-label="استعادة رمز الدخول" className="w-full max-w-md rounded-2xl bg-white p-6 text-slate-800 shadow-2xl">
        <div className="mb-4 flex items-center justify-between">
          <h2 className="flex items-center gap-2 text-lg font-bold">
            <KeyRound className="h-5 w-5 text-amber-500" aria-hidden />
            استعادة رمز الدخول
          </h2>
          <button type="button" onClick={onClose} aria-label="إغلاق" className="rounded-lg p-1 text-slate-500 hover:bg-slate-100">
            <X className="h-5 w-5" aria-hidden />
          </button>
        </div>
        <p className="mb-6 text-sm leading-7 text-slate-600">
          استعادة رمز الدخول عبر كود دعم موقّع من نورفكس لابز غير متاحة في هذا الإصدار بعد.
        </p>
        <button
          type="button"
          onClick={onClose}
          className="w-full rounded-xl bg-slate-900 py-2.5 font-bold text-white hover:bg-slate-800"
        >
          عودة لتسجيل الدخول
        </button>
      </div>
    </div>
  );
}
