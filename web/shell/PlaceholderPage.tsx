// Stands in a tab whose page is not built yet, so the tab is plainly unfinished
// rather than blank.
import { Construction } from 'lucide-react';
import { HelpButton } from './helpers/HelpButton';

export interface PlaceholderPageProps {
  label: string;
  helpPage: string;
  dark?: boolean;
}

export function PlaceholderPage({ label, helpPage, dark = false }: PlaceholderPageProps) {
  return (
    <section data-testid="placeholder-page" className="mx-auto max-w-5xl">
      <div
        className={`mb-6 flex items-center gap-3 rounded-2xl p-5 ${
          dark ? 'bg-slate-900 text-white' : 'border border-slate-200 bg-white text-slate-800'
        }`}
      >
        <h1 className="text-2xl font-black" data-testid="page-heading">
          {label}
        </h1>
        <HelpButton page={helpPage} sectionLabel={label} dark={dark} />
      </div>
      <div className="flex flex-col items-center gap-3 rounded-2xl border-2 border-dashed border-slate-300 bg-white/60 p-12 text-center text-slate-500">
        <Construction className="h-10 w-10 text-amber-500" aria-hidden />
        <p className="text-lg font-bold text-slate-700">هذا القسم قيد الإنشاء</p>
        <p className="text-sm">ستتوفر شاشة «{label}» في تحديث قادم من زلفورا.</p>
      </div>
    </section>
  );
}
