import { describe, expect, it } from 'vitest';
import { parseContactsGradually, parseVCardContacts } from './index';

const card = (...lines: string[]) => ['BEGIN:VCARD', 'VERSION:3.0', ...lines, 'END:VCARD', ''].join('\r\n');

describe('cards are found without re-casing the text', () => {
  it('keeps every card after letters whose upper case is longer', () => {
    const cards = Array.from({ length: 200 }, (_, i) => card(`FN:Person ${i}`, `ADR;TYPE=HOME:;;Hauptstraße ${i};Straßburg;;;`, `TEL;TYPE=CELL:0944${String(i).padStart(6, '0')}`));
    const contacts = parseVCardContacts(cards.join(''));
    expect(contacts).toHaveLength(200);
    expect(contacts[199]).toEqual({ name: 'Person 199', mobile: '0944000199', city: 'Straßburg' });
  });
});

describe('folded lines', () => {
  it('reads a card with a 2 MB folded photo', () => {
    const photo = 'QUJD'.repeat(500_000).replace(/(.{74})/g, '$1\r\n ');
    const contacts = parseVCardContacts(card('FN:Big Photo', `PHOTO;ENCODING=b;TYPE=JPEG:${photo}`, 'TEL;TYPE=CELL:0944123456'));
    expect(contacts).toEqual([{ name: 'Big Photo', mobile: '0944123456' }]);
  });

  it.each([
    [
      'two cards with every line indented by two spaces',
      '  BEGIN:VCARD\n  VERSION:3.0\n  FN:Ali\n  TEL:0911111111\n  END:VCARD\n  BEGIN:VCARD\n  FN:Sara\n  TEL:0922222222\n  END:VCARD\n',
      [
        { name: 'Ali', mobile: '0911111111' },
        { name: 'Sara', mobile: '0922222222' },
      ],
    ],
    [
      'the first line not indented, a folded name inside the indented card',
      'BEGIN:VCARD\n  VERSION:3.0\n  FN:Abdul\n    Rahman\n  item1.TEL;type=CELL:0933 111\n   222\n  END:VCARD',
      [{ name: 'Abdul Rahman', mobile: '0933 111222' }],
    ],
    [
      'a TAB-indented quoted-printable name with a soft line break',
      '\tBEGIN:VCARD\n\tFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D8=B9=D9=84=\n\t=D9=8A\n\tTEL:0911111111\n\tEND:VCARD',
      [{ name: 'علي', mobile: '0911111111' }],
    ],
    [
      'a continuation that only looks like text is still joined',
      'BEGIN:VCARD\nFN:Nour\n Tel Aviv Street\nTEL:0911111111\nEND:VCARD',
      [{ name: 'NourTel Aviv Street', mobile: '0911111111' }],
    ],
  ])('%s', (_what, text, contacts) => {
    expect(parseVCardContacts(text)).toEqual(contacts);
  });
});

describe('the number taken from a card with several', () => {
  it.each([
    ['the mobile after a landline', ['TEL;TYPE=HOME:011 2233445', 'TEL;TYPE=CELL:0944123456'], '0944123456'],
    ['the mobile of a vCard 2.1 card', ['TEL;WORK;VOICE:0944000000', 'TEL;CELL:0933111222'], '0933111222'],
    ['a type list in quotes', ['TEL;TYPE=work:0944000000', 'TEL;TYPE="voice,cell":0933111222'], '0933111222'],
    ['the mobile even when another is preferred', ['TEL;TYPE=WORK,PREF:0944000000', 'TEL;TYPE=CELL:+44 7911 123456'], '+44 7911 123456'],
    ['the preferred one without a mobile', ['TEL;TYPE=WORK:0944000000', 'TEL;TYPE=HOME;TYPE=pref:0933111222'], '0933111222'],
    ['pref=1 without a mobile', ['TEL;TYPE=work;PREF=2:0944000000', 'TEL;TYPE=home;PREF=1:0933111222'], '0933111222'],
    ['the preferred mobile among two mobiles', ['TEL;TYPE=CELL:0944000000', 'TEL;TYPE=CELL;TYPE=VOICE;TYPE=pref:0933111222'], '0933111222'],
    ['the first valid one without marks', ['TEL:011 2233445', 'TEL:+44 20 7946 0018', 'TEL:0955666777', 'TEL:0944000000'], '0955666777'],
    ['the first when none is valid', ['TEL:011 2233445', 'TEL:021 334455'], '011 2233445'],
    ['a grouped TEL with a custom label', ['item1.TEL:0944123456', 'item1.X-ABLabel:Shop'], '0944123456'],
  ])('%s', (_what, tels, number) => {
    expect(parseVCardContacts(card('FN:A', ...tels))).toEqual([{ name: 'A', mobile: number }]);
  });

  it.each([
    ['a tel: URI with parameters', 'TEL;VALUE=uri;TYPE="voice,cell";PREF=1:tel:+963-944-123-456;ext=12', '+963-944-123-456'],
    ['a tel: URI in capitals', 'TEL;VALUE=uri:TEL:0933111222', '0933111222'],
    ['a tel: URI with an encoded blank', 'TEL;VALUE=uri:tel:0933%20111222', '0933 111222'],
    ['Arabic-Indic digits', 'TEL;TYPE=CELL:٠٩٤٤١٢٣٤٥٦', '٠٩٤٤١٢٣٤٥٦'],
  ])('%s', (_what, tel, number) => {
    expect(parseVCardContacts(card('FN:A', tel))).toEqual([{ name: 'A', mobile: number }]);
  });
});

describe('names, escapes and grouped properties', () => {
  it.each([
    ['N with prefix, additional names and suffix', ['N:Haddad;Lina;Maria,Rose;Dr.;PhD'], 'Dr. Lina Maria Rose Haddad PhD'],
    ['N with an escaped comma', ['N:Dummy\\, Jr;Dummy;;;'], 'Dummy Dummy, Jr'],
    ['FN wins over N', ['N:Omar;Khaled;;;', 'FN:Abu Omar'], 'Abu Omar'],
    ['ORG wins over N, as without N', ['N:Omar;Khaled;;;', 'ORG:Zain;Sales'], 'Zain'],
    ['an empty N and no FN leaves the card without a name', ['N:;;;;'], null],
    ['escapes in FN', ['FN:Dummy\\, Dummy \\; \\\\ the\\nsecond'], 'Dummy, Dummy ; \\ the second'],
    ['an escaped semicolon inside ORG', ['ORG:Ali\\; Sons;Sales'], 'Ali; Sons'],
    ['a grouped FN', ['item3.FN:Grouped'], 'Grouped'],
  ])('%s', (_what, lines, name) => {
    const contacts = parseVCardContacts(card(...lines, 'TEL:0944123456'));
    expect(contacts).toEqual(name === null ? [] : [{ name, mobile: '0944123456' }]);
  });

  it('reads grouped e-mail and address, with their escapes undone', () => {
    expect(parseVCardContacts(card('FN:A', 'item1.EMAIL;type=INTERNET:a\\,b@x.co', 'item2.ADR;type=HOME:;;Main St\\, 5;Homs\\, Old City;;;', 'TEL:0944123456'))).toEqual([
      { name: 'A', mobile: '0944123456', email: 'a,b@x.co', city: 'Homs, Old City' },
    ]);
  });

  it('does not take NOTE or NICKNAME for N, nor TELEX for TEL', () => {
    expect(parseVCardContacts(card('NOTE:Omar;Khaled', 'NICKNAME:Abu', 'FN:Real', 'TELEX:0911111111', 'TEL:0944123456'))).toEqual([{ name: 'Real', mobile: '0944123456' }]);
  });
});

describe('reading a long text in stretches', () => {
  const photo = 'QUJD'.repeat(2_000).replace(/(.{74})/g, '$1\r\n ');
  const text = Array.from({ length: 3_000 }, (_, i) => card(`FN:Person ${i}`, `PHOTO;ENCODING=b;TYPE=JPEG:${photo}`, `TEL;TYPE=CELL:0944${String(i).padStart(6, '0')}`)).join('');

  it('gives the page its turn between stretches and reports how far it is', async () => {
    let turns = 0;
    let waiting = true;
    const tick = () => {
      turns++;
      if (waiting) setTimeout(tick, 0);
    };
    setTimeout(tick, 0);
    const progress: number[] = [];
    const contacts = await parseContactsGradually(text, 'vcard', { sliceMs: 2, onProgress: (fraction) => progress.push(fraction) });
    waiting = false;
    expect(contacts).toEqual(parseVCardContacts(text));
    expect(contacts).toHaveLength(3_000);
    expect(turns).toBeGreaterThan(1);
    expect(progress.length).toBeGreaterThan(1);
    expect(progress).toEqual([...progress].sort((a, b) => a - b));
    expect(progress.at(-1)).toBeLessThanOrEqual(1);
  });

  it('stops when asked', async () => {
    const controller = new AbortController();
    let progress = 0;
    const reading = parseContactsGradually(text, 'vcard', {
      sliceMs: 1,
      signal: controller.signal,
      onProgress: () => {
        progress++;
        controller.abort();
      },
    });
    await expect(reading).rejects.toThrow(/abort/i);
    expect(progress).toBe(1);
  });
});
