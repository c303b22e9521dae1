// Contacts from vCard text as phones export it: cards split at BEGIN:VCARD,
// folded lines joined, quoted-printable values decoded in their charset.
import type { ParsedContact } from './types';

/** The lines of a text: LF or CR LF end a line, a lone CR does not. */
export function splitLines(text: string): string[] {
  return text.split('\n').map((line) => (line.endsWith('\r') ? line.slice(0, -1) : line));
}

/** Index of each "BEGIN:VCARD" in any letter case. */
function cardStarts(text: string): number[] {
  const upper = text.toUpperCase();
  const starts: number[] = [];
  for (let at = upper.indexOf('BEGIN:VCARD'); at >= 0; at = upper.indexOf('BEGIN:VCARD', at + 1)) starts.push(at);
  return starts;
}

const isQuotedPrintable = (property: string) => /;\s*(ENCODING=)?QUOTED-PRINTABLE\s*(;|$)/i.test(property);

function charsetOf(property: string): string {
  const match = /;\s*CHARSET=([^;:]+)/i.exec(property);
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

/**
 * The card's logical lines: a line starting with a blank or TAB continues the
 * one before it; a quoted-printable value ending in "=" continues on the next
 * line (a soft line break).
 */
function unfold(lines: readonly string[]): string[] {
  const logical: string[] = [];
  let softBreak = false;
  for (const line of lines) {
    const last = logical.length - 1;
    if (last >= 0 && softBreak) {
      const continued = line.startsWith(' ') || line.startsWith('\t') ? line.slice(1) : line;
      logical[last] = logical[last]!.trimEnd().slice(0, -1) + continued;
    } else if (last >= 0 && (line.startsWith(' ') || line.startsWith('\t'))) {
      logical[last] += line.slice(1);
    } else {
      logical.push(line);
    }
    const current = logical[logical.length - 1]!;
    const colon = current.indexOf(':');
    softBreak = colon >= 0 && isQuotedPrintable(current.slice(0, colon)) && current.trimEnd().endsWith('=');
  }
  return logical;
}

function parseCard(piece: string): ParsedContact | null {
  let name = '';
  let organisation = '';
  let phone = '';
  let email = '';
  let city = '';
  for (const rawLine of unfold(splitLines(piece))) {
    const line = rawLine.trim();
    if (line.toUpperCase().startsWith('END:VCARD')) break;
    const colon = line.indexOf(':');
    if (colon < 0) continue;
    const property = line.slice(0, colon).toUpperCase();
    let value = line.slice(colon + 1).trim();
    if (isQuotedPrintable(property)) value = decodeQuotedPrintable(value, charsetOf(property)).trim();
    if (!value) continue;
    if (property.startsWith('FN')) name = value;
    else if (property.startsWith('ORG')) organisation = value.split(';')[0]!;
    else if (property.startsWith('TEL')) phone ||= value;
    else if (property.startsWith('EMAIL')) email ||= value;
    else if (property.startsWith('ADR')) city = (value.split(';')[3] ?? '').trim();
  }
  if (!name) name = organisation;
  if (!name.trim() || !phone.trim()) return null;
  const contact: ParsedContact = { name, mobile: phone };
  if (email) contact.email = email;
  if (city) contact.city = city;
  return contact;
}

export function parseVCardContacts(text: string): ParsedContact[] {
  const starts = cardStarts(text);
  const contacts: ParsedContact[] = [];
  starts.forEach((start, i) => {
    // The piece starts after its BEGIN:VCARD, so that line is not read as a property.
    const contact = parseCard(text.slice(start + 'BEGIN:VCARD'.length, starts[i + 1] ?? text.length));
    if (contact) contacts.push(contact);
  });
  return contacts;
}
