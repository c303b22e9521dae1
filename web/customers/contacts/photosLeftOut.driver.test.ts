// The native read_import_file leaves photos and other binary values out of
// vCard files; the contacts the page reads must not change. Cards built from
// the awkward shapes real files have (folding, indented pastes, vCard 2.1
// base64 blocks, quoted-printable soft breaks, stray lines) are read both from
// the file's own text and from the native answer, through the real dispatcher
// (zelvora-ipc). Skipped when the driver is not built.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { findDriver, startDriverHost, type DriverHost } from '../../data/testing/driverHost';
import { parseContacts } from './index';

/** Small deterministic generator, so a failure can be replayed. */
function randomFrom(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { next, pick: <T,>(items: readonly T[]) => items[Math.floor(next() * items.length)]! };
}

// Lines of one property, before the card's indentation; a leading blank is a fold.
const SHAPES: readonly (readonly string[])[] = [
  ['FN:سامر الحلبي'],
  ['N:Halabi;Rami;;;'],
  ['TEL;TYPE=CELL:0944123456'],
  ['TEL;TYPE=HOME:011 2233445'],
  ['item1.TEL:0955100200'],
  ['EMAIL:sam@example.com'],
  ['PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ', ' AAAQABAAD/2wBDAAgGBgcG', ' BQgHBwcJCQgKDBQNDAsL'],
  ['PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQSkZJRgABAQ', ' AAAQABAAD/2wBDAAgGBgcG', ''],
  ['PHOTO;TYPE=JPEG;BASE64:', '/9j/4AAQSkZJRgABAQ', 'AAAQABAAD/2wBDAAgGBgcG==', ''],
  ['PHOTO;ENCODING=BASE64:', 'QUJD'],
  ['item2.PHOTO;VALUE=uri:https://example.com/a.jpg'],
  ['photo;encoding=quoted-printable:=FF=D8=', '=FF=E0=', 'TEL:0911111111'],
  ['LOGO;ENCODING=b:iVBORw0KGgo', ' AAAANSUhEUg'],
  ['KEY;ENCODING=b:MIICajCCAdOgAwIBAgICBEUwDQYJ'],
  ['NOTE;ENCODING=QUOTED-PRINTABLE:=D8=B3=', 'PHOTO;ENCODING=b:AAAA'],
  ['a line of text'],
  [' a folded line'],
  ['  TEL:0922333444'],
  [' :0977123456'],
  ['TEL'],
  ['\u00a0TEL:0988123456'],
  ['\u00a0 BBBB'],
  [''],
  ['x BEGIN:VCARD'],
];

function card(random: ReturnType<typeof randomFrom>, indent: string, eol: string): string {
  const lines = ['BEGIN:VCARD', 'VERSION:3.0'];
  const count = 2 + Math.floor(random.next() * 8);
  for (let i = 0; i < count; i++) lines.push(...random.pick(SHAPES));
  lines.push('END:VCARD');
  return lines.map((line) => indent + line + eol).join('');
}

const driver = findDriver();

describe.skipIf(!driver)('photos left out by the native reader', () => {
  let host: DriverHost;
  let folder: string;
  beforeAll(() => {
    host = startDriverHost(driver!);
    folder = mkdtempSync(join(tmpdir(), 'zelvora-cards-'));
  });
  afterAll(async () => {
    await host?.close();
    rmSync(folder, { recursive: true, force: true });
  });

  test('the contacts read from the answer are those of the whole file', async () => {
    const random = randomFrom(20240611);
    let originalLength = 0;
    let answerLength = 0;
    for (let file = 0; file < 150; file++) {
      const cards: string[] = [];
      for (let i = 0; i < 4; i++) cards.push(card(random, random.pick(['', '', '  ', '\t']), random.pick(['\r\n', '\n'])));
      const text = cards.join(random.pick(['', '\r\n', 'PHOTO;ENCODING=b:AAAA\r\n BBBB\r\n']));
      const path = join(folder, `cards-${file}.vcf`);
      writeFileSync(path, text);
      const answer = (await host.bridge.invoke('read_import_file', { path })) as string;
      expect(parseContacts(answer, 'vcard'), `file ${file}:\n${text}`).toEqual(parseContacts(text, 'vcard'));
      originalLength += text.length;
      answerLength += answer.length;
    }
    // The photos did go.
    expect(answerLength).toBeLessThan(originalLength * 0.9);
  });
});
