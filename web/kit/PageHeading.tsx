// The heading card of a page: title, help, subtitle and the page's main
// actions; white, or dark on the dashboard.
import type { ReactNode } from 'react';

const LOOK = {
  light: { card: 'border border-slate-200 bg-white p-5', title: 'text-slate-800', subtitle: 'mt-1 text-slate-500' },
  dark: { card: 'bg-slate-900 p-6 text-white', title: 'text-white', subtitle: 'mt-2 text-slate-300' },
};

export function PageHeading(props: { title: string; subtitle: string; help?: ReactNode; children?: ReactNode; tone?: keyof typeof LOOK; className?: string }) {
  const look = LOOK[props.tone ?? 'light'];
  return (
    <header className={`flex flex-wrap items-center justify-between gap-4 rounded-2xl ${look.card} ${props.className ?? ''}`}>
      <div className="min-w-0">
        <div className="flex items-center gap-2">
          <h1 className={`text-2xl font-black ${look.title}`} data-testid="page-heading">
            {props.title}
          </h1>
          {props.help}
        </div>
        <p className={`text-sm ${look.subtitle}`}>{props.subtitle}</p>
      </div>
      {props.children && <div className="flex flex-wrap items-center gap-2">{props.children}</div>}
    </header>
  );
}
