// What a list shows when it has nothing to show: a calm grey line, or a green
// one when nothing left to do is good news.
import type { ReactNode } from 'react';

export function EmptyState({ children, good = false, testId, className = '' }: { children: ReactNode; good?: boolean; testId?: string; className?: string }) {
  const look = good ? 'bg-emerald-50 text-emerald-900' : 'bg-slate-50 text-slate-500';
  return (
    <p data-testid={testId} className={`rounded-xl p-4 text-sm ${look} ${className}`}>
      {children}
    </p>
  );
}
