// Contacts from CSV as spreadsheets and address books write it: quoted fields,
// a header that names the columns, and the full name and the mobile found
// among the many columns of an address-book export.
import { chooseNumber, MOBILE_MARK, POOR_MARK, type ContactNumber } from './numbers';
import type { ContactStep, ParsedContact } from './types';

const QUOTE = 34;
const LF = 10;

/** The separator: ";" when the first line holds one outside quotes, else TAB when it holds one, else ",". */
export function csvDelimiter(text: string): string {
  let at = 0;
  while (at < text.length && /\s/.test(text[at]!)) at++;
  let quoted = false;
  let tab = false;
  for (; at < text.length; at++) {
    const ch = text.charCodeAt(at);
    if (ch === QUOTE) quoted = !quoted;
    else if (quoted) continue;
    else if (ch === LF) break;
    else if (ch === 59 /* ; */) return ';';
    else if (ch === 9) tab = true;
  }
  return tab ? '\t' : ',';
}

/**
 * The records of a CSV text: a field opening with a quote runs to the closing
 * quote (a doubled quote stands for one, line breaks inside belong to the
 * field); LF or CR LF end a record. Cells are trimmed.
 */
export function* csvRecords(text: string, delimiter: string): Generator<{ cells: string[]; at: number }> {
  const separator = delimiter.charCodeAt(0);
  const n = text.length;
  const endOfCell = (from: number) => {
    let at = from;
    while (at < n) {
      const ch = text.charCodeAt(at);
      if (ch === separator || ch === LF) break;
      at++;
    }
    return at;
  };
  let pos = 0;
  while (pos < n) {
    const cells: string[] = [];
    for (;;) {
      let start = pos;
      while (start < n && (text[start] === ' ' || (text[start] === '\t' && separator !== 9))) start++;
      let cell: string;
      const close = text.charCodeAt(start) === QUOTE ? closingQuote(text, start + 1) : -1;
      if (close >= 0) {
        const end = endOfCell(close + 1);
        // Whatever stands between the closing quote and the separator is kept as written.
        cell = text.slice(start + 1, close).replace(/""/g, '"') + text.slice(close + 1, end);
        pos = end;
      } else {
        // No closing quote anywhere: the quote is an ordinary character.
        pos = endOfCell(pos);
        cell = text.slice(start, pos);
      }
      cells.push(cell.trim());
      if (pos < n && text.charCodeAt(pos) === separator) {
        pos++;
        continue;
      }
      pos++;
      break;
    }
    yield { cells, at: Math.min(pos, n) };
  }
}

/** The quote that closes a field opened just before `from` (doubled quotes skipped), or -1. */
function closingQuote(text: string, from: number): number {
  let at = from;
  for (;;) {
    const quote = text.indexOf('"', at);
    if (quote < 0) return -1;
    if (text.charCodeAt(quote + 1) !== QUOTE) return quote;
    at = quote + 2;
  }
}

const HEADER_WORDS = ['name', 'الاسم', 'mobile', 'phone', 'هاتف', 'موبايل', 'email', 'e-mail', 'بريد'];

// Columns that describe another column, or spell a name out for reading aloud, never hold the value.
const NOT_A_VALUE = /phonetic|yomi|label|type|نوع/;
const ORGANISATION = /company|organi[sz]ation|الشركة|شركة|المؤسسة/;
const ORGANISATION_OTHER = /title|department|job|location|symbol|office|المسمى|القسم/;
const NAME = /name|الاسم/;
const FIRST = /first|given/;
const MIDDLE = /middle|additional/;
const LAST = /last|family|surname/;
const NOT_A_PERSON_NAME = /nick|prefix|suffix|file as|user|short|maiden|initials/;
const PHONE = /mobile|phone|هاتف|موبايل|رقم|cell|جوال/;
const EMAIL = /e-?mail|بريد/;
const CITY = /city|مدينة/;
const PRIMARY = /primary|pref|رئيسي|أساسي/;

interface PhoneColumn {
  at: number;
  mobile: boolean;
  pref: boolean;
  poor: boolean;
  /** The column that says what kind of number this one holds ("Phone 1 - Type"). */
  kindAt?: number;
}

interface Columns {
  fullName: number[];
  first?: number;
  middle?: number;
  last?: number;
  organisation: number[];
  phones: PhoneColumn[];
  emails: number[];
  cities: number[];
}

const isHeader = (header: readonly string[]) => header.some((cell) => HEADER_WORDS.some((word) => cell.includes(word)));

/** "Phone 1 - Value" → "phone 1": the part before the last " - ". */
const stem = (cell: string) => {
  const dash = cell.lastIndexOf(' - ');
  return dash < 0 ? null : cell.slice(0, dash);
};

/** Reads what each header cell holds. */
export function headerColumns(header: readonly string[]): Columns {
  const columns: Columns = { fullName: [], organisation: [], phones: [], emails: [], cities: [] };
  header.forEach((cell, at) => {
    if (NOT_A_VALUE.test(cell)) return;
    if (EMAIL.test(cell)) {
      // The display name of an address is not the contact's name.
      if (!NAME.test(cell)) columns.emails.push(at);
      return;
    }
    if (PHONE.test(cell)) {
      const cellStem = stem(cell);
      const kindAt = cellStem === null ? -1 : header.findIndex((other) => stem(other) === cellStem && NOT_A_VALUE.test(other));
      columns.phones.push({
        at,
        mobile: MOBILE_MARK.test(cell),
        pref: PRIMARY.test(cell),
        poor: POOR_MARK.test(cell),
        ...(kindAt >= 0 ? { kindAt } : {}),
      });
      return;
    }
    if (ORGANISATION.test(cell)) {
      if (!ORGANISATION_OTHER.test(cell)) columns.organisation.push(at);
      return;
    }
    if (NAME.test(cell)) {
      if (NOT_A_PERSON_NAME.test(cell)) return;
      if (FIRST.test(cell)) columns.first ??= at;
      else if (MIDDLE.test(cell)) columns.middle ??= at;
      else if (LAST.test(cell)) columns.last ??= at;
      else columns.fullName.push(at);
      return;
    }
    if (CITY.test(cell)) columns.cities.push(at);
  });
  return columns;
}

/** Several values of one cell are joined by ":::" in some exports. */
const valuesOf = (cell: string | undefined) =>
  (cell ?? '')
    .split(':::')
    .map((value) => value.trim())
    .filter(Boolean);

const firstValue = (row: readonly string[], ats: readonly number[]) => {
  for (const at of ats) {
    const [value] = valuesOf(row[at]);
    if (value) return value;
  }
  return '';
};

function contactOf(row: readonly string[], columns: Columns): ParsedContact | null {
  const cell = (at: number | undefined) => (at === undefined ? '' : (row[at] ?? ''));
  const name =
    firstValue(row, columns.fullName) ||
    [columns.first, columns.middle, columns.last].map(cell).filter(Boolean).join(' ') ||
    firstValue(row, columns.organisation);
  const numbers: ContactNumber[] = columns.phones.flatMap((phone) => {
    const kind = cell(phone.kindAt);
    return valuesOf(row[phone.at]).map((text) => ({
      text,
      mobile: phone.mobile || MOBILE_MARK.test(kind),
      pref: phone.pref,
      poor: phone.poor || POOR_MARK.test(kind),
    }));
  });
  const mobile = chooseNumber(numbers);
  if (!name || !mobile) return null;
  const contact: ParsedContact = { name, mobile };
  const email = firstValue(row, columns.emails);
  const city = firstValue(row, columns.cities);
  if (email) contact.email = email;
  if (city) contact.city = city;
  return contact;
}

/** Without a header: name, mobile, e-mail and city in this order. */
function plainContactOf(row: readonly string[]): ParsedContact | null {
  const [name = '', mobile = '', email = '', city = ''] = row;
  if (!name || !mobile) return null;
  const contact: ParsedContact = { name, mobile };
  if (email) contact.email = email;
  if (city) contact.city = city;
  return contact;
}

/** One step a data row. */
export function* csvSteps(text: string): Generator<ContactStep> {
  let columns: Columns | null | undefined; // undefined until the first row; null without a header
  for (const { cells, at } of csvRecords(text, csvDelimiter(text))) {
    if (cells.length === 1 && !cells[0]) continue;
    if (columns === undefined) {
      const header = cells.map((cell) => cell.toLowerCase());
      columns = isHeader(header) ? headerColumns(header) : null;
      if (columns) {
        yield { contact: null, at };
        continue;
      }
    }
    yield { contact: columns ? contactOf(cells, columns) : plainContactOf(cells), at };
  }
}
