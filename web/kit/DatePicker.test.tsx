// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { freezeDateEachTest } from '../data/testing/clock';
import { DatePicker } from './DatePicker';

afterEach(cleanup);

/** A page that holds the date, as the pages using the picker do. */
function Holder({ initial, seen }: { initial: string; seen: string[] }) {
  const [value, setValue] = useState(initial);
  return (
    <DatePicker
      value={value}
      onChange={(next) => {
        seen.push(next);
        setValue(next);
      }}
    />
  );
}

const select = (title: string) => screen.getByTitle(title) as HTMLSelectElement;
const choose = (title: string, value: string) => fireEvent.change(select(title), { target: { value } });

describe('DatePicker', () => {
  freezeDateEachTest(new Date(2026, 1, 10, 12));

  it('offers 31 days, the twelve month names and 16 years by default', () => {
    render(<DatePicker value="" onChange={() => {}} />);
    const labels = (title: string) => [...select(title).options].map((o) => o.textContent);
    expect(labels('اليوم')).toHaveLength(32);
    expect(labels('الشهر').slice(0, 3)).toEqual(['الشهر', 'كانون الثاني', 'شباط']);
    expect(labels('السنة')).toEqual(['السنة', ...Array.from({ length: 16 }, (_, i) => String(2016 + i))]);
  });

  it('shows the parts of the value, and a year outside the list as unset', () => {
    render(<DatePicker value="2025-03-07" onChange={() => {}} />);
    expect([select('اليوم').value, select('الشهر').value, select('السنة').value]).toEqual(['7', '3', '2025']);
    cleanup();
    render(<DatePicker value="1990-03-07" onChange={() => {}} />);
    expect(select('السنة').value).toBe('');
  });

  it('walks 2024-01-31 to February and then to 2025, keeping the day within the month', () => {
    const seen: string[] = [];
    render(<Holder initial="2024-01-31" seen={seen} />);
    choose('الشهر', '2');
    choose('السنة', '2025');
    expect(seen).toEqual(['2024-02-29', '2025-02-28']);
  });

  it('a day chosen on an empty value lands in the current month; a year out of the list is kept', () => {
    const seen: string[] = [];
    render(<Holder initial="" seen={seen} />);
    choose('اليوم', '31');
    expect(seen).toEqual(['2026-02-28']);
    cleanup();
    const onChange = vi.fn();
    render(<DatePicker value="1990-03-07" onChange={onChange} />);
    choose('اليوم', '9');
    expect(onChange).toHaveBeenCalledWith('1990-03-09');
  });

  it('the first entry of the month or year select empties the value, of the day select means day 1', () => {
    const onChange = vi.fn();
    render(<DatePicker value="2025-03-15" onChange={onChange} />);
    choose('الشهر', '');
    choose('السنة', '');
    choose('اليوم', '');
    expect(onChange.mock.calls).toEqual([[''], [''], ['2025-03-01']]);
  });

  it('passes its classes to each select and can be disabled', () => {
    render(<DatePicker value="" onChange={() => {}} className="w-full" disabled />);
    for (const title of ['اليوم', 'الشهر', 'السنة']) {
      expect(select(title).className).toContain('w-full');
      expect(select(title).disabled).toBe(true);
    }
  });
});
