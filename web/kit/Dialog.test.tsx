// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FormButtons } from './Buttons';
import { ConfirmDialog } from './Confirm';
import { Dialog } from './Dialog';
import { MSG_REQUIRED, isBlank } from './fieldRules';
import { useFieldMessages } from './useFieldMessages';
import { Field, Form, Select, TextArea, TextInput } from './Field';

afterEach(cleanup);

/** A page behind the dialog: a button before and after the opener, and a form dialog with a required name. */
function Page({ onSave, busy = false }: { onSave: (name: string) => void; busy?: boolean }) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState('');
  const { messages, show, clear, formRef } = useFieldMessages<'name'>();
  const submit = () => {
    if (!show({ name: isBlank(name) ? MSG_REQUIRED : null })) return;
    onSave(name);
    setOpen(false);
  };
  return (
    <>
      <button type="button">قبل</button>
      <button type="button" onClick={() => setOpen(true)}>
        فتح
      </button>
      <button type="button">بعد</button>
      {open && (
        <Dialog title="عميل جديد" testId="form" closeButton busy={busy} onClose={() => setOpen(false)}>
          <Form formRef={formRef} onSubmit={submit}>
            <Field label="الاسم *" message={messages.name}>
              <TextInput
                value={name}
                onChange={(e) => {
                  setName(e.target.value);
                  clear('name');
                }}
              />
            </Field>
            <Field label="القناة">
              <Select defaultValue="a">
                <option value="a">أ</option>
              </Select>
            </Field>
            <Field label="ملاحظات">
              <TextArea />
            </Field>
            <FormButtons submitLabel="حفظ" busy={busy} onCancel={() => setOpen(false)} />
          </Form>
        </Dialog>
      )}
    </>
  );
}

function openDialog(props: Partial<Parameters<typeof Page>[0]> = {}) {
  const onSave = vi.fn();
  render(<Page onSave={onSave} {...props} />);
  const opener = screen.getByRole('button', { name: 'فتح' });
  opener.focus();
  fireEvent.click(opener);
  return { onSave, opener };
}

const active = () => document.activeElement as HTMLElement;
const press = (key: string, init: KeyboardEventInit = {}) => fireEvent.keyDown(active(), { key, ...init });

describe('a dialog and the keyboard', () => {
  it('takes the focus to its first field when it opens', () => {
    openDialog();
    expect(screen.getByRole('dialog', { name: 'عميل جديد' })).toBeTruthy();
    expect(active()).toBe(screen.getByLabelText('الاسم *'));
  });

  it('keeps Tab and Shift+Tab inside: past the last control to the first, before the first to the last', () => {
    openDialog();
    const dialog = screen.getByRole('dialog');
    const close = screen.getByRole('button', { name: 'إغلاق' });
    const save = screen.getByRole('button', { name: 'حفظ' });
    save.focus();
    press('Tab');
    expect(active()).toBe(close);
    press('Tab', { shiftKey: true });
    expect(active()).toBe(save);
    // Focus put behind the dialog (a click on the page) comes back inside.
    act(() => screen.getByRole('button', { name: 'بعد', hidden: true }).focus());
    expect(dialog.contains(active())).toBe(true);
  });

  it('closes on Escape and gives the focus back to the opener', () => {
    const { opener } = openDialog();
    press('Escape');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(active()).toBe(opener);
  });

  it('stays open on Escape while its write runs', () => {
    openDialog({ busy: true });
    press('Escape');
    expect(screen.queryByRole('dialog')).not.toBeNull();
  });

  it('says in Arabic beside an empty required field what is wrong, and saves nothing', async () => {
    const { onSave } = openDialog();
    fireEvent.click(screen.getByRole('button', { name: 'حفظ' }));
    const field = screen.getByLabelText('الاسم *');
    expect(screen.getByRole('alert').textContent).toBe('هذا الحقل مطلوب.');
    expect(field.getAttribute('aria-invalid')).toBe('true');
    expect(document.getElementById(field.getAttribute('aria-describedby')!)?.textContent).toBe('هذا الحقل مطلوب.');
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(active()).toBe(field);
    expect(onSave).not.toHaveBeenCalled();
    // Typing drops the message.
    fireEvent.change(field, { target: { value: 'سامر' } });
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('submits on Enter in a single-line field, not in a select or a text area, and returns focus', () => {
    const { onSave, opener } = openDialog();
    fireEvent.keyDown(screen.getByLabelText('القناة'), { key: 'Enter' });
    fireEvent.keyDown(screen.getByLabelText('ملاحظات'), { key: 'Enter' });
    expect(onSave).not.toHaveBeenCalled();
    const field = screen.getByLabelText('الاسم *');
    fireEvent.change(field, { target: { value: 'سامر' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(onSave).toHaveBeenCalledWith('سامر');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(active()).toBe(opener);
  });

  it('does not submit on Enter while the submit button is held', () => {
    const { onSave } = openDialog({ busy: true });
    const field = screen.getByLabelText('الاسم *');
    fireEvent.change(field, { target: { value: 'سامر' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(onSave).not.toHaveBeenCalled();
  });
});

describe('a dialog of two steps', () => {
  it('moves the focus to the next step\'s field when the button that held it goes away', () => {
    function Steps() {
      const [step, setStep] = useState(1);
      return (
        <Dialog title="خطوتان" testId="steps" onClose={() => {}}>
          {step === 1 ? (
            <button type="button" onClick={() => setStep(2)}>
              متابعة
            </button>
          ) : (
            <TextInput aria-label="الكلمة" />
          )}
        </Dialog>
      );
    }
    render(<Steps />);
    const next = screen.getByRole('button', { name: 'متابعة' });
    expect(active()).toBe(next);
    fireEvent.click(next);
    expect(active()).toBe(screen.getByLabelText('الكلمة'));
  });
});

describe('a confirmation', () => {
  function Confirm({ onConfirm }: { onConfirm: () => void }) {
    const [typed, setTyped] = useState('');
    return (
      <ConfirmDialog
        title="حذف"
        testId="confirm"
        confirmLabel="حذف نهائي"
        runningLabel="جارٍ الحذف..."
        running={false}
        typed={{ label: 'اكتب كلمة ', word: 'حذف', value: typed, onChange: setTyped }}
        onConfirm={onConfirm}
        onCancel={() => {}}
      >
        نص
      </ConfirmDialog>
    );
  }

  it('starts in the typed word and confirms on Enter only once the word matches', () => {
    const onConfirm = vi.fn();
    render(<Confirm onConfirm={onConfirm} />);
    const word = screen.getByTestId('typed-word');
    expect(active()).toBe(word);
    fireEvent.change(word, { target: { value: 'حذ' } });
    fireEvent.keyDown(word, { key: 'Enter' });
    expect(onConfirm).not.toHaveBeenCalled();
    fireEvent.change(word, { target: { value: ' حذف ' } });
    fireEvent.keyDown(word, { key: 'Enter' });
    expect(onConfirm).toHaveBeenCalledTimes(1);
  });

  it('of a dialog above another takes the keys; closing it leaves the one below open and focused', () => {
    function Stack() {
      const [top, setTop] = useState(true);
      const [below, setBelow] = useState(true);
      return (
        <>
          {below && (
            <Dialog title="أسفل" testId="below" onClose={() => setBelow(false)}>
              <TextInput aria-label="حقل أسفل" />
            </Dialog>
          )}
          {top && (
            <Dialog title="أعلى" testId="top" onClose={() => setTop(false)}>
              <TextInput aria-label="حقل أعلى" />
            </Dialog>
          )}
        </>
      );
    }
    render(<Stack />);
    expect(active()).toBe(screen.getByLabelText('حقل أعلى'));
    press('Escape');
    expect(screen.queryByTestId('top')).toBeNull();
    expect(screen.getByTestId('below')).toBeTruthy();
    expect(active()).toBe(screen.getByLabelText('حقل أسفل'));
  });
});
