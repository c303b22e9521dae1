// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Dialog } from './Dialog';
import { PinKeypad } from './PinKeypad';

afterEach(cleanup);

function keypad({ disabled = false, dialog = false } = {}) {
  const calls: string[] = [];
  render(
    <>
      <input aria-label="حقل آخر" />
      <PinKeypad disabled={disabled} onDigit={(d) => calls.push(d)} onBackspace={() => calls.push('⌫')} onEnter={() => calls.push('⏎')} />
      {dialog && (
        <Dialog title="فوق" testId="over">
          <button type="button">زر</button>
        </Dialog>
      )}
    </>,
  );
  return calls;
}

const key = (key: string, init: KeyboardEventInit = {}, target: Element = document.body) => fireEvent.keyDown(target, { key, ...init });

describe('the PIN keypad from the keyboard', () => {
  it('takes Latin, Arabic-Indic and Persian digits, Backspace and Enter', () => {
    const calls = keypad();
    for (const k of ['1', '٢', '۳', '0', '٠', '۹', 'Backspace', 'Enter']) key(k);
    expect(calls).toEqual(['1', '2', '3', '0', '0', '9', '⌫', '⏎']);
  });

  it.each([
    ['a letter', 'a', {}],
    ['a shortcut', '1', { ctrlKey: true }],
    ['another shortcut', '٢', { altKey: true }],
  ])('ignores %s', (_name, k, init) => {
    const calls = keypad();
    key(k, init);
    expect(calls).toEqual([]);
  });

  it('leaves typing in a field to the field, and Enter on a focused button to the button', () => {
    const calls = keypad();
    key('5', {}, screen.getByLabelText('حقل آخر'));
    key('Enter', {}, screen.getByRole('button', { name: '5' }));
    expect(calls).toEqual([]);
  });

  it('takes no keys while disabled or under an open dialog', () => {
    const quiet = keypad({ disabled: true });
    key('1');
    expect(quiet).toEqual([]);
    cleanup();
    const calls = keypad({ dialog: true });
    key('1');
    key('Backspace');
    expect(calls).toEqual([]);
  });

  it('still answers clicks, and a click does not take the focus from where it was', () => {
    const onDigit = vi.fn();
    render(<PinKeypad disabled={false} onDigit={onDigit} onBackspace={() => {}} />);
    const seven = screen.getByRole('button', { name: '7' });
    expect(fireEvent.mouseDown(seven)).toBe(false);
    fireEvent.click(seven);
    expect(onDigit).toHaveBeenCalledWith('7');
  });
});
