import { describe, expect, it } from 'vitest';
import {
  buildImportCandidates,
  decodeQuotedPrintable,
  detectContactsFormat,
  importedCustomers,
  normalizePhoneKey,
  parseContactsGradually,
  parseContacts,
  parseCsvContacts,
  parseTextContacts,
  parseVCardContacts,
} from './index';
import { splitNameAndNumber } from './parsers';

describe('normalizePhoneKey', () => {
  it.each([
    ['0912345678', '912345678'],
    ['912345678', '912345678'],
    ['+963 912 345 678', '912345678'],
    ['00963912345678', '912345678'],
    ['(0912) 345-678', '912345678'],
    // "963" is dropped only from a 12-digit number, before the leading 0.
    ['0963912345678', ''],
    ['011 2233445', ''],
    ['0112233445', ''],
    // Arabic-Indic and Eastern Arabic-Indic digits are the digits they are.
    ['٠٩١٢٣٤٥٦٧٨', '912345678'],
    ['+٩٦٣ ۹۴۴ ۱۲۳ ۴۵۶', '944123456'],
    ['٠١١ ٢٢٣٣٤٤٥', ''],
    ['+44 7911 123456', ''],
    ['12345', ''],
    ['', ''],
  ])('%j → %j', (number, key) => {
    expect(normalizePhoneKey(number)).toBe(key);
  });
});

describe('parseVCardContacts', () => {
  it.each([
    [
      'several cards, text before the first ignored',
      'junk\r\nBEGIN:VCARD\r\nFN:Ali\r\nTEL:0912345678\r\nEND:VCARD\r\nbegin:vcard\r\nfn:Sara\r\ntel;type=cell:+963 933 111 222\r\nEMAIL:s@x.sy\r\nADR;HOME:;;Street 1;Aleppo;;;SY\r\nend:vcard\r\n',
      [
        { name: 'Ali', mobile: '0912345678' },
        { name: 'Sara', mobile: '+963 933 111 222', email: 's@x.sy', city: 'Aleppo' },
      ],
    ],
    ['ORG when there is no FN, its first part', 'BEGIN:VCARD\nORG:Zain Co;Sales\nTEL:0944000111\nEND:VCARD', [{ name: 'Zain Co', mobile: '0944000111' }]],
    ['FN wins over ORG, the later FN over the earlier', 'BEGIN:VCARD\nFN:A\nORG:Org\nFN:B\nTEL:0944000111\nEND:VCARD', [{ name: 'B', mobile: '0944000111' }]],
    ['N alone gives the name, given name first', 'BEGIN:VCARD\nN:Omar;Khaled;;;\nTEL:0944000111\nEND:VCARD', [{ name: 'Khaled Omar', mobile: '0944000111' }]],
    ['the first TEL and first EMAIL win', 'BEGIN:VCARD\nFN:A\nTEL:0911111111\nTEL:0922222222\nEMAIL:a@x.co\nEMAIL:b@x.co\nEND:VCARD', [{ name: 'A', mobile: '0911111111', email: 'a@x.co' }]],
    ['a card without a phone gives nothing', 'BEGIN:VCARD\nFN:A\nEMAIL:a@x.co\nEND:VCARD', []],
    ['lines after END:VCARD are not read', 'BEGIN:VCARD\nFN:A\nEND:VCARD\nTEL:0911111111\n', []],
    ['a folded line is joined to the one before', 'BEGIN:VCARD\nFN:Abdul\n  Rahman\nTEL:09111\n 11111\nEND:VCARD', [{ name: 'Abdul Rahman', mobile: '0911111111' }]],
    [
      'quoted-printable Arabic from a phone export, soft line break included',
      'BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D8=B9=D9=84=D9=8A;=D8=A3=D8=AD=D9=85=D8=AF;;;\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D8=A3=D8=AD=D9=85=D8=AF =D8=B9=\r\n=D9=84=D9=8A\r\nTEL;CELL:0933-444-555\r\nEND:VCARD\r\n',
      [{ name: 'أحمد علي', mobile: '0933-444-555' }],
    ],
    ['a quoted-printable value in the charset it names', 'BEGIN:VCARD\nFN;CHARSET=WINDOWS-1256;QUOTED-PRINTABLE:=D3=C7=E3=D1\nTEL:0911111111\nEND:VCARD', [{ name: 'سامر', mobile: '0911111111' }]],
    ['escapes are undone', 'BEGIN:VCARD\nFN:A\\, B\nTEL:0911111111\nEND:VCARD', [{ name: 'A, B', mobile: '0911111111' }]],
  ])('%s', (_what, text, contacts) => {
    expect(parseVCardContacts(text)).toEqual(contacts);
  });

  it('decodes quoted-printable text with an unknown charset as UTF-8 and keeps stray "="', () => {
    expect(decodeQuotedPrintable('=D8=B3=ZZ', 'no-such-charset')).toBe('س=ZZ');
  });
});

describe('parseCsvContacts', () => {
  it.each([
    ['no header: name, mobile, e-mail, city', 'Ali,0911111111,a@x.co,Homs\nSara,0922222222', [
      { name: 'Ali', mobile: '0911111111', email: 'a@x.co', city: 'Homs' },
      { name: 'Sara', mobile: '0922222222' },
    ]],
    ['a semicolon on the first line splits every line at semicolons', 'Ali;0911111111\nSara,0922222222;x', [
      { name: 'Ali', mobile: '0911111111' },
      { name: 'Sara,0922222222', mobile: 'x' },
    ]],
    ['TAB-separated with an English header in another order', 'Phone\tName\tCity\r\n0911111111\tAli\tHama\r\n\r\n', [{ name: 'Ali', mobile: '0911111111', city: 'Hama' }]],
    ['Arabic header: الاسم and رقم', 'الاسم,رقم,البريد\nعلي,0911111111,\nسارة,,s@x.co', [{ name: 'علي', mobile: '0911111111' }]],
    ['Arabic header without a name column drops every row', 'اسم العميل,رقم الموبايل\nعلي,0911111111', []],
    ['quoted cells lose their quotes', '"Ali","0911111111"', [{ name: 'Ali', mobile: '0911111111' }]],
    ['nothing', '\n \n', []],
  ])('%s', (_what, text, contacts) => {
    expect(parseCsvContacts(text)).toEqual(contacts);
  });
});

describe('parseTextContacts', () => {
  it.each([
    ['name, comma, number', 'Ali, 0911111111', [{ name: 'Ali', mobile: '0911111111' }]],
    ['Arabic comma and a third part as e-mail', 'علي، 0911111111، a@x.co', [{ name: 'علي', mobile: '0911111111', email: 'a@x.co' }]],
    ['name, blank, international number', 'سامر الحلبي +963 944 123 456', [{ name: 'سامر الحلبي', mobile: '+963 944 123 456' }]],
    ['a name holding digits keeps them', 'Room 12 0944-123-456', [{ name: 'Room', mobile: '12 0944-123-456' }]],
    ['the number needs a digit and six more characters', 'Ali 09111\nSara 0911 111', [{ name: 'Sara', mobile: '0911 111' }]],
    ['a name alone gives nothing', 'Ali Hassan', []],
    ['a number alone gives nothing', '0911111111', []],
  ])('%s', (_what, text, contacts) => {
    expect(parseTextContacts(text)).toEqual(contacts);
  });

  it('splits a long pasted line in linear time', () => {
    const line = 'a' + ' 1'.repeat(500_000) + 'x';
    expect(splitNameAndNumber(line)).toBeNull();
    const long = 'x'.repeat(1_000_000) + ' 0911 111 111';
    expect(splitNameAndNumber(long)?.number).toBe('0911 111 111');
  });
});

describe('parseContacts and detectContactsFormat', () => {
  it('calls the parser of the format, free text for anything else', () => {
    const csv = 'Ali,0911111111';
    expect(parseContacts(csv, 'csv')).toEqual([{ name: 'Ali', mobile: '0911111111' }]);
    expect(parseContacts('Ali 0911111111', 'other')).toEqual([{ name: 'Ali', mobile: '0911111111' }]);
    expect(parseContacts('BEGIN:VCARD\nFN:A\nTEL:0911111111\nEND:VCARD', 'vcard')).toHaveLength(1);
  });

  it.each([
    ['Contacts.VCF', 'anything', 'vcard'],
    ['a.vcard', '', 'vcard'],
    ['list.CSV', 'Ali 0911', 'csv'],
    ['list.txt', 'begin:vcard\nFN:A', 'vcard'],
    ['list.txt', 'Ali,0911', 'csv'],
    ['list.txt', 'Ali\t0911', 'csv'],
    ['list.txt', 'Ali 0911111111', 'text'],
  ])('%s with %j → %s', (name, text, format) => {
    expect(detectContactsFormat(name, text)).toBe(format);
  });
});

describe('buildImportCandidates', () => {
  const customers = [
    { mobile: '0911111111', whatsappNumber: null },
    { mobile: 'landline', whatsappNumber: '+963 922 222 222' },
  ];

  it('leaves duplicates of the book, of the import itself and invalid numbers unselected', () => {
    const candidates = buildImportCandidates(
      [
        { name: ' New ', mobile: ' 0933333333 ' },
        { name: 'Same as new', mobile: '+963933333333' },
        { name: 'Book mobile', mobile: '00963911111111' },
        { name: 'Book WhatsApp', mobile: '0922222222' },
        { name: 'Landline', mobile: '0112233445' },
        { name: 'Arabic digits', mobile: '٠٩٤٤٤٤٤٤٤٤', email: 'a@x.co', city: 'Homs' },
      ],
      customers,
    );
    expect(candidates.map((c) => [c.name, c.mobile, c.selected, c.isDuplicate])).toEqual([
      ['New', '933333333', true, false],
      ['Same as new', '933333333', false, true],
      ['Book mobile', '911111111', false, true],
      ['Book WhatsApp', '922222222', false, true],
      ['Landline', '', false, true],
      ['Arabic digits', '944444444', true, false],
    ]);
    expect(candidates[0]).toMatchObject({ rawMobile: '0933333333', email: '', city: '' });
    expect(candidates[5]).toMatchObject({ email: 'a@x.co', city: 'Homs' });
  });

  it('two invalid numbers are both duplicates, not one of them kept', () => {
    const candidates = buildImportCandidates([{ name: 'a', mobile: '1' }, { name: 'b', mobile: '2' }], []);
    expect(candidates.map((c) => c.selected)).toEqual([false, false]);
  });
});

describe('importedCustomers', () => {
  const candidate = { name: 'Ali', mobile: '911111111', rawMobile: '+963 911 111 111', email: '', city: 'Homs', selected: true, isDuplicate: false };

  it('keeps the number as read and numbers the codes from 001, four digits from the 1000th', () => {
    const rows = importedCustomers(Array(1000).fill(candidate), 'text', 1_700_000_123_456, '2026-01-01T00:00:00.000Z');
    expect(rows[0]).toEqual({
      id: 'cust-1700000123456-1',
      customerCode: 'CUST-3456001',
      status: 'active',
      customerType: 'individual',
      name: 'Ali',
      companyName: '',
      contactPerson: '',
      mobile: '+963 911 111 111',
      whatsappNumber: '',
      email: '',
      secondaryPhone: '',
      country: 'سوريا',
      city: 'Homs',
      address: '',
      website: '',
      preferredContactChannel: 'whatsapp',
      customerSource: 'استيراد دفعة (نص حر)',
      notes: '',
      createdAt: '2026-01-01T00:00:00.000Z',
      updatedAt: '2026-01-01T00:00:00.000Z',
    });
    expect(rows[999]!.customerCode).toBe('CUST-34561000');
    expect(new Set(rows.map((r) => r.id)).size).toBe(1000);
  });
});

describe('imported customer codes', () => {
  const candidate = { name: 'Ali', mobile: '911111111', rawMobile: '0911111111', email: '', city: '', selected: true, isDuplicate: false };
  const codes = (ms: number, count: number, stored: string[]) =>
    importedCustomers(Array(count).fill(candidate), 'vcard', ms, '2026-01-01T00:00:00.000Z', stored).map((row) => row.customerCode);

  it('never equal a stored code: two imports whose times end alike', () => {
    const first = codes(1_700_000_123_456, 3, ['CUST-101']);
    expect(first).toEqual(['CUST-3456001', 'CUST-3456002', 'CUST-3456003']);
    const second = codes(1_700_000_993_456, 5, ['CUST-101', ...first]);
    expect(second).toEqual(['CUST-3457001', 'CUST-3457002', 'CUST-3457003', 'CUST-3457004', 'CUST-3457005']);
  });

  it('keep the batch time when nothing clashes, also with the four-digit position', () => {
    const rows = codes(1_700_000_123_456, 1000, ['CUST-34561001', 'CUST-999']);
    expect(rows[0]).toBe('CUST-3456001');
    expect(rows[999]).toBe('CUST-34561000');
  });

  it('move past every clashing batch time, wrapping at 9999', () => {
    expect(codes(1_700_000_129_998, 2, ['CUST-9998002', 'CUST-9999001'])).toEqual(['CUST-0000001', 'CUST-0000002']);
  });
});

describe('Arabic-Indic digits wherever a phone key is made', () => {
  it('a customer saved with Arabic-Indic digits is found again by an import in ASCII digits, and the other way round', () => {
    const customers = [{ mobile: '٠٩٤٤١٢٣٤٥٦', whatsappNumber: '' }, { mobile: '0933111222', whatsappNumber: '' }];
    const candidates = buildImportCandidates(parseTextContacts('علي 0944123456\nسارة ۰۹۳۳۱۱۱۲۲۲\nنور، ٠٩٥٥٦٦٦٧٧٧'), customers);
    expect(candidates.map((c) => [c.name, c.mobile, c.selected])).toEqual([
      ['علي', '944123456', false],
      ['سارة', '933111222', false],
      ['نور', '955666777', true],
    ]);
  });

  it('free text, CSV and vCard read them alike', async () => {
    const texts: [string, string][] = [
      ['text', 'ريم ٠٩٤٤ ١٢٣ ٤٥٦'],
      ['csv', 'الاسم,الموبايل\nريم,+٩٦٣٩٤٤١٢٣٤٥٦'],
      ['vcard', 'BEGIN:VCARD\nFN:ريم\nTEL:۰۹۴۴۱۲۳۴۵۶\nEND:VCARD'],
    ];
    for (const [format, text] of texts) {
      const [candidate] = buildImportCandidates(await parseContactsGradually(text, format), []);
      expect(candidate, format).toMatchObject({ name: 'ريم', mobile: '944123456', selected: true });
    }
  });
});
