// The small round "؟" placed in each page heading; opens that section's help.
import { openHelp } from './external';

export interface HelpButtonProps {
  /** A help page file name, e.g. "02.html". */
  page: string;
  sectionLabel?: string;
  /** Translucent style for dark headings. */
  dark?: boolean;
}

export function HelpButton({ page, sectionLabel, dark = false }: HelpButtonProps) {
  const label = sectionLabel ? `مساعدة: ${sectionLabel}` : 'مساعدة هذا القسم';
  const look = dark
    ? 'border-white/30 bg-white/10 text-white hover:border-amber-400 hover:bg-amber-400 hover:text-slate-900'
    : 'border-slate-300 bg-white text-slate-600 hover:border-amber-400 hover:bg-amber-400 hover:text-slate-900';
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      onClick={() => void openHelp(page)}
      className={`inline-flex h-7 w-7 shrink-0 items-center justify-center rounded-full border text-sm font-bold transition-colors print:hidden ${look}`}
    >
      ؟
    </button>
  );
}
