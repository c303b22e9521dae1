// The white heading card of a page: title, help, subtitle and the page's main
// actions.
import type { ReactNode } from 'react';

export function PageHeading(props: { title: string; subtitle: string; help?: ReactNode; children?: ReactNode }) {
  return (
    <header className="mb-5 flex flex-wrap items-center justify-between gap-4 rounded-2xl border border-slate-200 bg-white p-5">
      <div className="min-w-0">
        <div className="flex items-center gap-2">
          <h1 className="text-2xl font-black text-slate-800" data-testid="page-heading">
            {props.title}
          </h1>
          {props.help}
        </div>
        <p className="mt-1 text-sm text-slate-500">{props.subtitle}</p>
      </div>
      {props.children && <div className="flex flex-wrap items-center gap-2">{props.children}</div>}
    </header>
  );
}
