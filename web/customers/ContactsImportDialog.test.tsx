// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHostEachTest, type FakeHost } from '../data/testing/fakeHost';
import type { Customer } from '../data/types';
import { recordToasts, stubStore, withStore } from '../shell/testing';
import type { ContactsFormat } from './contacts';
import { ContactsImportDialog, SHOWN_TEXT_LIMIT } from './ContactsImportDialog';

/** The dialog with its format kept by its page, as the customers page keeps it. */
function Dialog({ onClose }: { onClose: () => void }) {
  const [format, setFormat] = useState<ContactsFormat>('text');
  return <ContactsImportDialog format={format} onFormat={setFormat} onClose={onClose} onImported={() => {}} />;
}

afterEach(cleanup);

const PHOTO = 'QUJD'.repeat(500).replace(/(.{74})/g, '$1\r\n ');
const CARDS = 4_000;
/** A phone's export with a photo on every card: several megabytes. */
const bigFile = Array.from(
  { length: CARDS },
  (_, i) => `BEGIN:VCARD\r\nVERSION:3.0\r\nFN:جهة ${i}\r\nTEL;TYPE=HOME:011 2233445\r\nTEL;TYPE=CELL:0944${String(i).padStart(6, '0')}\r\nPHOTO;ENCODING=b:${PHOTO}\r\nEND:VCARD\r\n`,
).join('');

describe('the contacts import dialog with a large file', () => {
  let host: FakeHost;
  installFakeHostEachTest((fake) => (host = fake));

  beforeEach(() => {
    host.dialogAnswers.open = '/home/user/Contacts.vcf';
    host.answer((cmd) => (cmd === 'read_import_file' ? bigFile : null));
  });

  function show(customers: Partial<Customer>[] = []) {
    const bulkCreateEntities = vi.fn(async (_collection: string, records: readonly unknown[]) => records.length);
    const onClose = vi.fn();
    const toasts = recordToasts();
    const view = render(
      withStore(
        stubStore({ customers: customers as Customer[], bulkCreateEntities }),
        toasts,
        <Dialog onClose={onClose} />,
      ),
    );
    return { bulkCreateEntities, onClose, toasts, view };
  }

  const summary = () => screen.getByTestId('import-summary').textContent;

  it('shows how far it has read, keeps the text aside, analyses it again from there and imports with codes no customer has', async () => {
    expect(bigFile.length).toBeGreaterThan(SHOWN_TEXT_LIMIT);
    vi.spyOn(Date, 'now').mockReturnValue(1_700_000_123_456);
    const { bulkCreateEntities, toasts } = show([{ id: 'cust-1', customerCode: 'CUST-3456001', mobile: '0911111111', status: 'active' }]);

    fireEvent.click(screen.getByText(/اختيار ملف من الجهاز/));
    const bar = await screen.findByRole('progressbar', { name: 'تقدم قراءة الجهات' });
    expect(screen.getByText('جارٍ قراءة الملف...')).toBeTruthy();
    expect(Number(bar.getAttribute('aria-valuenow'))).toBeLessThan(100);

    await waitFor(() => expect(summary()).toBe(`${CARDS} محدد للاستيراد`), { timeout: 20_000 });
    expect(screen.queryByRole('progressbar')).toBeNull();
    expect(toasts.shown).toEqual([]);

    fireEvent.click(screen.getByText('→ رجوع للنص'));
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(screen.getByTestId('kept-file').textContent).toContain('«Contacts.vcf»');
    await act(async () => fireEvent.click(screen.getByText('تحليل ومعاينة ←')));
    await waitFor(() => expect(summary()).toBe(`${CARDS} محدد للاستيراد`), { timeout: 20_000 });

    await act(async () => fireEvent.click(screen.getByText(`استيراد ${CARDS} جهة`)));
    const records = bulkCreateEntities.mock.calls[0]![1] as Customer[];
    expect(records).toHaveLength(CARDS);
    expect(records[0]).toMatchObject({ name: 'جهة 0', mobile: '0944000000', customerCode: 'CUST-3457001' });
    expect(records.map((r) => r.customerCode)).not.toContain('CUST-3456001');
  }, 60_000);

  it('pasting another text in place of the kept file analyses the pasted text', async () => {
    show();
    fireEvent.click(screen.getByText(/اختيار ملف من الجهاز/));
    await waitFor(() => expect(summary()).toBe(`${CARDS} محدد للاستيراد`), { timeout: 20_000 });
    fireEvent.click(screen.getByText('→ رجوع للنص'));
    fireEvent.click(screen.getByText('لصق نص آخر بدلاً منه'));
    fireEvent.click(screen.getByText('نص حر (سطر لكل جهة)'));
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'ريم، ٠٩٥٥١٢٣٤٥٦' } });
    await act(async () => fireEvent.click(screen.getByText('تحليل ومعاينة ←')));
    await waitFor(() => expect(summary()).toBe('1 محدد للاستيراد'));
  }, 60_000);

  it('closing the dialog while a file is read stops the reading: no word about a file it no longer reads', async () => {
    // Cards without a number: read to the end, they would end in the no-contact warning.
    host.answer(() => bigFile.replace(/TEL;[^\r]*\r\n/g, ''));
    const { view, toasts } = show();
    fireEvent.click(screen.getByText(/اختيار ملف من الجهاز/));
    await screen.findByRole('progressbar', { name: 'تقدم قراءة الجهات' });
    view.unmount();
    await new Promise((done) => setTimeout(done, 1_000));
    expect(toasts.shown).toEqual([]);
  });

  it('the same file read to the end without closing ends in the warning', async () => {
    host.answer(() => bigFile.replace(/TEL;[^\r]*\r\n/g, ''));
    const { toasts } = show();
    fireEvent.click(screen.getByText(/اختيار ملف من الجهاز/));
    await waitFor(() => expect(toasts.shown).toEqual([['لم يتم التعرف على أي جهة صالحة في الملف «Contacts.vcf». تأكد من احتوائه أسماءً وأرقام هواتف.', 'warning']]), { timeout: 20_000 });
  });
});
