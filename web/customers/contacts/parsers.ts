// Contacts from CSV and free text, the choice of parser, and the guess of a
// file's format from its name and text.
import type { ContactsFormat, ParsedContact } from './types';
import { parseVCardContacts, splitLines } from './vcard';

export { parseVCardContacts };

const HEADER_WORDS = ['name', 'الاسم', 'mobile', 'phone', 'هاتف', 'موبايل', 'email', 'بريد'];
const COLUMN_WORDS = {
  name: ['name', 'الاسم'],
  mobile: ['mobile', 'phone', 'هاتف', 'موبايل', 'رقم'],
  email: ['email', 'بريد'],
  city: ['city', 'مدينة'],
} as const;

const nonEmptyLines = (text: string) => splitLines(text).map((line) => line.trim()).filter(Boolean);

export function parseCsvContacts(text: string): ParsedContact[] {
  const lines = nonEmptyLines(text);
  if (lines.length === 0) return [];
  const first = lines[0]!;
  const delimiter = first.includes(';') ? ';' : first.includes('\t') ? '\t' : ',';
  const cells = (line: string) => line.split(delimiter).map((cell) => cell.trim());

  const header = cells(first).map((cell) => cell.toLowerCase());
  const hasHeader = header.some((cell) => HEADER_WORDS.some((word) => cell.includes(word)));
  const column = (words: readonly string[]) => {
    const at = header.findIndex((cell) => words.some((word) => cell.includes(word)));
    return at < 0 ? undefined : at;
  };
  const columns = hasHeader
    ? { name: column(COLUMN_WORDS.name), mobile: column(COLUMN_WORDS.mobile), email: column(COLUMN_WORDS.email), city: column(COLUMN_WORDS.city) }
    : { name: 0, mobile: 1, email: 2, city: 3 };

  const contacts: ParsedContact[] = [];
  for (const line of hasHeader ? lines.slice(1) : lines) {
    const row = cells(line);
    const at = (index: number | undefined) => (index === undefined ? '' : (row[index] ?? ''));
    const name = at(columns.name);
    const mobile = at(columns.mobile);
    if (!name || !mobile) continue;
    const contact: ParsedContact = { name, mobile };
    const email = at(columns.email);
    const city = at(columns.city);
    if (email) contact.email = email;
    if (city) contact.city = city;
    contacts.push(contact);
  }
  return contacts;
}

const TEXT_SEPARATORS = /[\t|,،؛;]/;

const isDigit = (ch: string | undefined) => ch !== undefined && ch >= '0' && ch <= '9';
const isBlank = (ch: string | undefined) => ch !== undefined && /\s/.test(ch);
/** Characters a phone number may hold after its first digit. */
const isNumberChar = (ch: string | undefined) => isDigit(ch) || isBlank(ch) || ch === '-' || ch === '(' || ch === ')';
const MIN_AFTER_FIRST_DIGIT = 6;

/**
 * A line "name  number": the number (an optional "+", a digit, then six or more
 * digits, blanks, hyphens or brackets) runs to the end and is preceded by
 * blanks; the name is the shortest such start. One pass from each end, so a
 * long pasted line costs linear time.
 */
export function splitNameAndNumber(line: string): { name: string; number: string } | null {
  const end = line.length;
  let runStart = end;
  while (runStart > 0 && isNumberChar(line[runStart - 1])) runStart--;

  const atBlanksBefore = (numberStart: number) => {
    let blankStart = numberStart;
    while (blankStart > 0 && isBlank(line[blankStart - 1])) blankStart--;
    return blankStart < numberStart && blankStart >= 1 ? blankStart : -1;
  };
  const result = (nameEnd: number, numberStart: number) => ({
    name: line.slice(0, nameEnd).trim(),
    number: line.slice(numberStart).trim(),
  });

  // A "+" can only stand just before the run, and gives the earliest split.
  const plus = runStart - 1;
  if (plus >= 0 && line[plus] === '+' && isDigit(line[runStart]) && end - runStart - 1 >= MIN_AFTER_FIRST_DIGIT) {
    const nameEnd = atBlanksBefore(plus);
    if (nameEnd >= 0) return result(nameEnd, plus);
  }
  // Otherwise the first run of blanks inside the trailing run that is followed by a long enough number.
  for (let i = Math.max(runStart, 1); i < end; i++) {
    if (!isBlank(line[i])) continue;
    let numberStart = i;
    while (numberStart < end && isBlank(line[numberStart])) numberStart++;
    if (isDigit(line[numberStart]) && end - numberStart - 1 >= MIN_AFTER_FIRST_DIGIT) return result(i, numberStart);
    i = numberStart;
  }
  return null;
}

export function parseTextContacts(text: string): ParsedContact[] {
  const contacts: ParsedContact[] = [];
  for (const line of nonEmptyLines(text)) {
    const parts = line
      .split(TEXT_SEPARATORS)
      .map((part) => part.trim())
      .filter(Boolean);
    if (parts.length >= 2) {
      const contact: ParsedContact = { name: parts[0]!, mobile: parts[1]! };
      if (parts[2] !== undefined) contact.email = parts[2];
      contacts.push(contact);
      continue;
    }
    const split = splitNameAndNumber(line);
    if (split) contacts.push({ name: split.name, mobile: split.number });
  }
  return contacts;
}

export function parseContacts(text: string, format: string): ParsedContact[] {
  if (format === 'vcard') return parseVCardContacts(text);
  if (format === 'csv') return parseCsvContacts(text);
  return parseTextContacts(text);
}

export function detectContactsFormat(fileName: string, text: string): ContactsFormat {
  const name = fileName.toLowerCase();
  if (name.endsWith('.vcf') || name.endsWith('.vcard')) return 'vcard';
  if (name.endsWith('.csv')) return 'csv';
  if (text.toUpperCase().includes('BEGIN:VCARD')) return 'vcard';
  if (/[,;\t]/.test(text)) return 'csv';
  return 'text';
}
