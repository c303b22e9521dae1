// Contacts from vCard text as phones and address books export it: cards split
// at BEGIN:VCARD, folded lines joined, quoted-printable values decoded in their
// charset, escapes undone, the mobile picked among the card's numbers.
import { chooseNumber, MOBILE_MARK, type ContactNumber } from './numbers';
import type { ContactStep, ParsedContact } from './types';

const isQuotedPrintable = (head: string) => /;\s*(ENCODING=)?QUOTED-PRINTABLE\s*(;|$)/i.test(head);

function charsetOf(head: string): string {
  const match = /;\s*CHARSET=([^;:]+)/i.exec(head);
  return match ? match[1]!.trim() : 'utf-8';
}

/** Decodes =XX escapes to bytes and the bytes in the given charset (UTF-8 when it is unknown). */
export function decodeQuotedPrintable(value: string, charset = 'utf-8'): string {
  const bytes: number[] = [];
  for (let i = 0; i < value.length; i++) {
    const ch = value.charCodeAt(i);
    if (ch === 61 /* = */ && /^[0-9A-Fa-f]{2}$/.test(value.slice(i + 1, i + 3))) {
      bytes.push(parseInt(value.slice(i + 1, i + 3), 16));
      i += 2;
    } else if (ch < 0x80) {
      bytes.push(ch);
    } else {
      // Not quoted-printable at all: keep the character as UTF-8.
      const point = value.codePointAt(i)!;
      bytes.push(...new TextEncoder().encode(String.fromCodePoint(point)));
      if (point > 0xffff) i++;
    }
  }
  let decoder: TextDecoder;
  try {
    decoder = new TextDecoder(charset);
  } catch {
    decoder = new TextDecoder('utf-8');
  }
  return decoder.decode(new Uint8Array(bytes));
}

/** Splits a structured value at its unescaped separators and undoes the escapes of each part. */
export function splitEscaped(value: string, separator: ';' | ','): string[] {
  const parts: string[] = [];
  let part = '';
  for (let i = 0; i < value.length; i++) {
    const ch = value[i]!;
    if (ch === '\\' && i + 1 < value.length) {
      const next = value[++i]!;
      part += next === 'n' || next === 'N' ? '\n' : next === ',' || next === ';' || next === '\\' ? next : `\\${next}`;
    } else if (ch === separator) {
      parts.push(part);
      part = '';
    } else {
      part += ch;
    }
  }
  parts.push(part);
  return parts;
}

/** A text value with its escapes undone. */
export const unescapeValue = (value: string) => splitEscaped(value, ';').join(';');

/** Line breaks inside a name or a number (an escaped \n) read as one blank. */
const oneLine = (text: string) => text.replace(/\s*[\r\n]+\s*/g, ' ').trim();

/** The number of a TEL value; a tel: URI loses its scheme and its parameters. */
export function telNumber(value: string): string {
  const match = /^\s*tel:([^;]*)/i.exec(value);
  if (!match) return value;
  try {
    return decodeURIComponent(match[1]!);
  } catch {
    return match[1]!;
  }
}

/** The name of an N value: prefix, given, additional names, family name and suffix. */
function nameFromStructured(value: string): string {
  const [family = '', given = '', additional = '', prefix = '', suffix = ''] = value.split(/(?<!\\);/);
  return [prefix, given, additional, family, suffix]
    .flatMap((part) => splitEscaped(part, ','))
    .map(oneLine)
    .filter(Boolean)
    .join(' ');
}

/** Parameters of a property's head (after its name): types, the preference mark. */
function telMarks(params: readonly string[]): { mobile: boolean; pref: boolean } {
  let mobile = false;
  let pref = false;
  for (const param of params) {
    const eq = param.indexOf('=');
    const key = eq < 0 ? 'TYPE' : param.slice(0, eq).trim().toUpperCase();
    const values = (eq < 0 ? param : param.slice(eq + 1)).replace(/"/g, '').split(',').map((v) => v.trim());
    if (key === 'TYPE') {
      if (values.some((v) => MOBILE_MARK.test(v))) mobile = true;
      if (values.some((v) => v.toUpperCase() === 'PREF')) pref = true;
    } else if (key === 'PREF' && values[0] === '1') {
      pref = true;
    }
  }
  return { mobile, pref };
}

// A line that opens one of these after its indentation starts a property: an
// indented paste is not read as one long folded line.
const OPENS_PROPERTY =
  /^[ \t]+(?:[A-Za-z0-9-]+\.)?(?:BEGIN|END|VERSION|FN|N|TEL|EMAIL|ADR|ORG|TITLE|ROLE|NOTE|PHOTO|LOGO|SOUND|KEY|BDAY|ANNIVERSARY|GENDER|NICKNAME|URL|UID|REV|PRODID|CATEGORIES|LABEL|GEO|TZ|IMPP|LANG|MEMBER|RELATED|KIND|SOURCE|CLASS|MAILER|AGENT|SORT-STRING|X-[A-Za-z0-9-]+)(?:;[^:]*)?:/i;

/** The properties the import reads; the others (photos above all) are skipped unjoined. */
const READ = new Set(['FN', 'N', 'ORG', 'TEL', 'EMAIL', 'ADR']);

interface Property {
  /** Upper-cased, without its group ("item1."). */
  name: string;
  params: string[];
  head: string;
  value: string;
}

function propertyOf(head: string, value: string): Property {
  const params = head.split(';');
  const name = params.shift()!.trim().replace(/^[A-Za-z0-9-]+\./, '').toUpperCase();
  return { name, params, head, value };
}

const isBlankStart = (line: string) => line.charCodeAt(0) === 32 || line.charCodeAt(0) === 9;

/**
 * The native file reader (src/app/vcard_binary_filter.cpp) leaves photos out
 * by these same rules of lines and continuations: change both together.
 *
 * The card's properties up to END:VCARD, each logical line once: a line that
 * starts with a blank continues the one before it (unless it opens a property),
 * a quoted-printable value ending in "=" continues on the next line. The parts
 * of a line are joined once, so a long folded photo costs linear time.
 */
function* cardProperties(piece: string): Generator<Property> {
  let parts: string[] = [];
  let head: string | null = null; // before the first colon; null until one is seen
  let read = true;
  let quoted = false;
  let softBreak = false;
  let indent = '';

  const append = (text: string) => {
    if (head === null) {
      const colon = text.indexOf(':');
      if (colon < 0) {
        parts.push(text);
        return;
      }
      head = (parts.join('') + text.slice(0, colon)).trim();
      const name = propertyOf(head, '').name;
      read = READ.has(name);
      quoted = isQuotedPrintable(head);
      parts = [];
      text = text.slice(colon + 1);
    }
    if (read) parts.push(text);
  };
  const finish = (): Property | null => {
    const done = head === null ? null : propertyOf(head, parts.join(''));
    parts = [];
    head = null;
    read = true;
    quoted = false;
    return done && READ.has(done.name) ? done : null;
  };

  const markSoftBreak = (line: string) => {
    softBreak = quoted && line.trimEnd().endsWith('=');
    if (softBreak && read && parts.length > 0) parts[parts.length - 1] = parts[parts.length - 1]!.trimEnd().slice(0, -1);
  };

  let pos = 0;
  while (pos <= piece.length) {
    let end = piece.indexOf('\n', pos);
    if (end < 0) end = piece.length;
    const raw = piece.slice(pos, end > pos && piece.charCodeAt(end - 1) === 13 ? end - 1 : end);
    pos = end + 1;
    // Lines of an indented paste lose the indentation of the property they belong to.
    const line = indent && raw.startsWith(indent) ? raw.slice(indent.length) : raw;

    const started = head !== null || parts.length > 0;
    if (started && softBreak) {
      append(isBlankStart(line) ? line.slice(1) : line);
      markSoftBreak(line);
      continue;
    }
    if (started && isBlankStart(line) && !OPENS_PROPERTY.test(line)) {
      append(line.slice(1));
      markSoftBreak(line);
      continue;
    }

    const property = finish();
    if (property) yield property;
    const opened = raw.trimStart();
    if (opened.slice(0, 9).toUpperCase() === 'END:VCARD') return;
    indent = raw.slice(0, raw.length - opened.length);
    append(opened);
    markSoftBreak(opened);
  }
  const property = finish();
  if (property) yield property;
}

function parseCard(piece: string): ParsedContact | null {
  let name = '';
  let organisation = '';
  let structured = '';
  let email = '';
  let city = '';
  const numbers: ContactNumber[] = [];
  for (const property of cardProperties(piece)) {
    let value = property.value.trim();
    if (isQuotedPrintable(property.head)) value = decodeQuotedPrintable(value, charsetOf(property.head)).trim();
    if (!value) continue;
    switch (property.name) {
      case 'FN':
        name = oneLine(unescapeValue(value));
        break;
      case 'N':
        structured = nameFromStructured(value);
        break;
      case 'ORG':
        organisation = oneLine(splitEscaped(value, ';')[0]!);
        break;
      case 'TEL':
        numbers.push({ text: oneLine(telNumber(unescapeValue(value))), ...telMarks(property.params) });
        break;
      case 'EMAIL':
        email ||= oneLine(unescapeValue(value));
        break;
      case 'ADR':
        city = oneLine(splitEscaped(value, ';')[3] ?? '');
        break;
    }
  }
  name = name || organisation || structured;
  const phone = chooseNumber(numbers);
  if (!name.trim() || !phone.trim()) return null;
  const contact: ParsedContact = { name: name.trim(), mobile: phone.trim() };
  if (email) contact.email = email;
  if (city) contact.city = city;
  return contact;
}

const CARD_START = 'BEGIN:VCARD';

/** Where the next "BEGIN:VCARD" (any letter case) starts, or -1. The text is never re-cased, so positions hold. */
function nextCardStart(text: string, from: number): number {
  const pattern = /BEGIN:VCARD/gi;
  pattern.lastIndex = from;
  return pattern.exec(text)?.index ?? -1;
}

/** One step a card: its contact, or null when it gives none. */
export function* vcardSteps(text: string): Generator<ContactStep> {
  let start = nextCardStart(text, 0);
  while (start >= 0) {
    const next = nextCardStart(text, start + CARD_START.length);
    const end = next < 0 ? text.length : next;
    // The piece starts after its BEGIN:VCARD, so that line is not read as a property.
    yield { contact: parseCard(text.slice(start + CARD_START.length, end)), at: end };
    start = next;
  }
}
