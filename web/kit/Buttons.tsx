// The buttons closing a form, and the pager under long lists.
import { BUTTON_PLAIN, BUTTON_PRIMARY, BUTTON_QUIET } from './styles';

/** Cancel and submit, both held while the form saves. */
export function FormButtons(props: {
  submitLabel: string;
  busy: boolean;
  onCancel: () => void;
  cancelLabel?: string;
  /** The submit button's look (the gold one by default). */
  submitClass?: string;
  submitDisabled?: boolean;
  submitTestId?: string;
  className?: string;
}) {
  return (
    <div className={props.className ?? 'mt-5 flex justify-end gap-2'}>
      <button type="button" className={BUTTON_QUIET} disabled={props.busy} onClick={props.onCancel}>
        {props.cancelLabel ?? 'إلغاء'}
      </button>
      <button type="submit" data-testid={props.submitTestId} className={props.submitClass ?? BUTTON_PRIMARY} disabled={props.busy || props.submitDisabled === true}>
        {props.submitLabel}
      </button>
    </div>
  );
}

/** "السابق", where we are, "التالي"; each button disabled at its end. */
export function Pager({ page, pages, position, onPage }: { page: number; pages: number; position: string; onPage: (page: number) => void }) {
  return (
    <div className="flex items-center gap-2">
      <button type="button" className={BUTTON_PLAIN} disabled={page <= 1} onClick={() => onPage(page - 1)}>
        السابق
      </button>
      <span>{position}</span>
      <button type="button" className={BUTTON_PLAIN} disabled={page >= pages} onClick={() => onPage(page + 1)}>
        التالي
      </button>
    </div>
  );
}
