// Contacts from free text, the choice of parser, the guess of a file's format
// from its name and text, and reading a long text without stopping the page.
import { digitValue } from '../../data/rules/phoneKey';
import { csvSteps } from './csv';
import type { ContactStep, ContactsFormat, ParsedContact } from './types';
import { vcardSteps } from './vcard';

const collect = (steps: Iterable<ContactStep>): ParsedContact[] => {
  const contacts: ParsedContact[] = [];
  for (const { contact } of steps) if (contact) contacts.push(contact);
  return contacts;
};

export const parseVCardContacts = (text: string) => collect(vcardSteps(text));
export const parseCsvContacts = (text: string) => collect(csvSteps(text));

const TEXT_SEPARATORS = /[\t|,،؛;]/;

const isDigit = (ch: string | undefined) => ch !== undefined && digitValue(ch) >= 0;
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

/** One step a non-empty line. */
function* textSteps(text: string): Generator<ContactStep> {
  for (let from = 0; from < text.length; ) {
    let at = text.indexOf('\n', from);
    if (at < 0) at = text.length;
    const line = text.slice(from, at).trim();
    from = at + 1;
    if (!line) continue;
    const parts = line
      .split(TEXT_SEPARATORS)
      .map((part) => part.trim())
      .filter(Boolean);
    if (parts.length >= 2) {
      const contact: ParsedContact = { name: parts[0]!, mobile: parts[1]! };
      if (parts[2] !== undefined) contact.email = parts[2];
      yield { contact, at };
      continue;
    }
    const split = splitNameAndNumber(line);
    yield { contact: split ? { name: split.name, mobile: split.number } : null, at };
  }
}

export const parseTextContacts = (text: string) => collect(textSteps(text));

function contactSteps(text: string, format: string): Generator<ContactStep> {
  if (format === 'vcard') return vcardSteps(text);
  if (format === 'csv') return csvSteps(text);
  return textSteps(text);
}

export function parseContacts(text: string, format: string): ParsedContact[] {
  return collect(contactSteps(text, format));
}

export interface GradualOptions {
  /** Told how much of the text is read (0 to 1) each time the page gets its turn. */
  onProgress?: (fraction: number) => void;
  /** Stops the reading; the promise then rejects with the signal's reason. */
  signal?: AbortSignal;
  /** How long one stretch of work may hold the page. */
  sliceMs?: number;
}

/** Lets the page answer clicks and paint before the next stretch of work. */
function nextTask(): Promise<void> {
  if (typeof MessageChannel !== 'function') return new Promise((done) => setTimeout(done, 0));
  return new Promise((done) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      done();
    };
    channel.port2.postMessage(null);
  });
}

/**
 * `parseContacts` in stretches of a few milliseconds, giving the page its turn
 * between them, so a file of thousands of cards with photos never freezes it.
 */
export async function parseContactsGradually(text: string, format: string, options: GradualOptions = {}): Promise<ParsedContact[]> {
  const { onProgress, signal, sliceMs = 12 } = options;
  const contacts: ParsedContact[] = [];
  let sliceEnd = performance.now() + sliceMs;
  for (const { contact, at } of contactSteps(text, format)) {
    if (contact) contacts.push(contact);
    if (performance.now() < sliceEnd) continue;
    onProgress?.(text.length ? at / text.length : 1);
    await nextTask();
    signal?.throwIfAborted();
    sliceEnd = performance.now() + sliceMs;
  }
  signal?.throwIfAborted();
  return contacts;
}

export function detectContactsFormat(fileName: string, text: string): ContactsFormat {
  const name = fileName.toLowerCase();
  if (name.endsWith('.vcf') || name.endsWith('.vcard')) return 'vcard';
  if (name.endsWith('.csv')) return 'csv';
  // A search, not an upper-cased copy: the text may be hundreds of megabytes.
  if (/BEGIN:VCARD/i.test(text)) return 'vcard';
  if (/[,;\t]/.test(text)) return 'csv';
  return 'text';
}

/** A picked file's contacts as the import dialog reads them: the format from the name and text, then the parse in stretches. */
export async function readContactsFile(
  fileName: string,
  text: string,
  options: GradualOptions = {},
): Promise<{ format: ContactsFormat; contacts: ParsedContact[] }> {
  const format = detectContactsFormat(fileName, text);
  return { format, contacts: await parseContactsGradually(text, format, options) };
}
