// The row of buttons choosing which of a page's lists or reports is shown.
import type { ReactNode } from 'react';

const CHOSEN = {
  dark: 'bg-slate-900 text-white',
  emerald: 'bg-emerald-700 text-white',
  indigo: 'bg-indigo-700 text-white',
};

export function TabBar<T extends string>(props: {
  tabs: readonly (readonly [T, string])[];
  selected: T;
  onSelect: (id: T) => void;
  /** The colour of the chosen tab. */
  tone?: keyof typeof CHOSEN;
  /** A tab button's test id. */
  testId?: (id: T) => string;
  className?: string;
  /** Shown after the tabs (a spinner …). */
  children?: ReactNode;
}) {
  const chosen = CHOSEN[props.tone ?? 'dark'];
  return (
    <div className={`flex flex-wrap gap-2 ${props.className ?? ''}`} role="tablist">
      {props.tabs.map(([id, label]) => (
        <button
          key={id}
          type="button"
          role="tab"
          aria-selected={props.selected === id}
          data-testid={props.testId?.(id)}
          onClick={() => props.onSelect(id)}
          className={`rounded-xl px-4 py-2 text-sm font-bold transition-colors ${
            props.selected === id ? chosen : 'border border-slate-300 bg-white text-slate-700 hover:bg-slate-50'
          }`}
        >
          {label}
        </button>
      ))}
      {props.children}
    </div>
  );
}
