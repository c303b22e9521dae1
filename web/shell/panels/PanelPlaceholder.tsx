// Opens where a system panel (news, products, about) will be, until it is built.
import { Construction, X } from 'lucide-react';

export interface PanelPlaceholderProps {
  title: string;
  /** Stacking layer (a Tailwind z-index class). */
  layer: string;
  onClose: () => void;
}

export function PanelPlaceholder({ title, layer, onClose }: PanelPlaceholderProps) {
  return (
    <div className={`fixed inset-0 ${layer} flex items-center justify-center bg-slate-950/50 p-4`} onClick={onClose}>
      <div
        role="dialog"
        aria-modal="true"
        aria-label={title}
        onClick={(e) => e.stopPropagation()}
        className="w-full max-w-md rounded-2xl bg-white p-6 text-slate-800 shadow-2xl"
      >
        <div className="mb-4 flex items-center justify-between">
          <h2 className="text-lg font-bold">{title}</h2>
          <button type="button" onClick={onClose} aria-label="إغلاق" className="rounded-lg p-1 text-slate-500 hover:bg-slate-100">
            <X className="h-5 w-5" aria-hidden />
          </button>
        </div>
        <div className="flex flex-col items-center gap-2 py-6 text-center text-slate-500">
          <Construction className="h-8 w-8 text-amber-500" aria-hidden />
          <p>هذه النافذة قيد الإنشاء وستتوفر في تحديث قادم.</p>
        </div>
      </div>
    </div>
  );
}
