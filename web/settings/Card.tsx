// A card of the settings page: a titled white panel.
import type { ReactNode } from 'react';

export function Card({ title, icon, testId, action, children, className = '' }: {
  title: ReactNode;
  icon?: ReactNode;
  testId: string;
  action?: ReactNode;
  children: ReactNode;
  className?: string;
}) {
  return (
    <section data-testid={testId} className={`flex flex-col rounded-3xl border border-slate-200 bg-white p-5 shadow-sm ${className}`}>
      <div className="mb-4 flex items-center justify-between gap-3">
        <h2 className="flex items-center gap-2 text-base font-black text-slate-900">
          {icon}
          {title}
        </h2>
        {action}
      </div>
      {children}
    </section>
  );
}
