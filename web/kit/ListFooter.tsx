// Under a long list: which rows are shown out of how many, and the pager.
import { Pager } from './Buttons';
import type { ListWindow } from './listWindow';

export function ListFooter({ window, noun, onPage, testId }: { window: ListWindow<unknown>; noun: string; onPage: (page: number) => void; testId?: string }) {
  if (window.total === 0) return null;
  return (
    <div className="flex flex-wrap items-center justify-between gap-2 text-sm text-slate-600" data-testid={testId ?? 'list-footer'}>
      <span>
        عرض {window.first}–{window.last} من {window.total} {noun}
      </span>
      {window.pages > 1 && <Pager page={window.page} pages={window.pages} position={`${window.page} / ${window.pages}`} onPage={onPage} />}
    </div>
  );
}
