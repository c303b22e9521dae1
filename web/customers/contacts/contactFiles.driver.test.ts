// Contact files written by other programs, read as the import dialog reads a
// picked file: the native read_import_file through the real dispatcher
// (zelvora-ipc), then the format guess, the parse and the candidates.
// Skipped when the driver is not built.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { findDriver, startDriverHost, type DriverHost } from '../../data/testing/driverHost';
import { buildImportCandidates, readContactsFile } from './index';

const FIXTURES = join(__dirname, 'fixtures');

interface Expected {
  format?: string;
  candidates?: { name: string; rawMobile: string; email?: string; city?: string; selected: boolean }[];
  error?: string;
}

const expected = JSON.parse(readFileSync(join(FIXTURES, 'expected.json'), 'utf8')) as Record<string, Expected>;
const driver = findDriver();
let host: DriverHost;

test('every contact file has its expected contacts', () => {
  const files = readdirSync(FIXTURES).filter((name) => !name.startsWith('.') && name !== 'expected.json');
  expect(files.sort()).toEqual(Object.keys(expected).sort());
});

describe.skipIf(!driver)('contact files through the native reader and the parsers', () => {
  beforeAll(() => {
    host = startDriverHost(driver!);
  });
  afterAll(async () => {
    await host?.close();
  });

  test.each(Object.entries(expected))('%s', async (fileName, want) => {
    const reading = host.bridge.invoke('read_import_file', { path: join(FIXTURES, fileName) }) as Promise<string>;
    if (want.error) {
      await expect(reading).rejects.toBe(want.error);
      return;
    }
    const { format, contacts } = await readContactsFile(fileName, await reading);
    expect(format).toBe(want.format);
    const candidates = buildImportCandidates(contacts, []).map(({ name, rawMobile, email, city, selected }) => ({
      name,
      rawMobile,
      ...(email ? { email } : {}),
      ...(city ? { city } : {}),
      selected,
    }));
    // Only the contacts listed, and only those ticked that are listed ticked: nothing invented is offered.
    expect(candidates).toEqual(want.candidates);
  });
});
