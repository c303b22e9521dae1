import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHostEachTest, type FakeHost } from '../../data/testing/fakeHost';
import { ONLINE_HELP_BASE_URL, openExternal, openHelp, openHelpIndex } from './external';

let opened: string[];

beforeEach(() => {
  opened = [];
  vi.stubGlobal('open', (url: string, target: string) => {
    opened.push(`${target} ${url}`);
    return null;
  });
});
afterEach(() => vi.unstubAllGlobals());

it('the online help lives under /zelvora/help/ over HTTPS', () => {
  expect(ONLINE_HELP_BASE_URL).toMatch(/^https:\/\/[^/]+\/zelvora\/help\/$/);
});

describe('inside the desktop host', () => {
  let host: FakeHost;
  installFakeHostEachTest((fake) => (host = fake));

  it('opens links and help pages through the native commands', async () => {
    await openExternal('mailto:a@b.c');
    await openHelp('04.html');
    await openHelpIndex();
    expect(host.calls).toEqual([
      { cmd: 'open_external', args: { path: 'mailto:a@b.c' } },
      { cmd: 'open_help', args: { page: '04.html' } },
      { cmd: 'open_help', args: { page: 'index.html' } },
    ]);
    expect(opened).toEqual([]);
  });

  it('a missing local help page opens the online page of the same name', async () => {
    host.answer((cmd) => {
      if (cmd === 'open_help') throw 'Help page not found: 07.html';
      return null;
    });
    await openHelp('07.html');
    expect(host.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['open_help', { page: '07.html' }],
      ['open_external', { path: `${ONLINE_HELP_BASE_URL}07.html` }],
    ]);
    expect(opened).toEqual([]);
  });

  it('when the opener fails too, a browser window is tried and nothing is reported', async () => {
    host.answer(() => {
      throw 'launch failed';
    });
    await expect(openHelp('01.html')).resolves.toBeUndefined();
    expect(opened).toEqual([`_blank ${ONLINE_HELP_BASE_URL}01.html`]);
  });

  it('a failing browser window is swallowed as well', async () => {
    host.answer(() => {
      throw 'launch failed';
    });
    vi.stubGlobal('open', () => {
      throw new Error('blocked');
    });
    await expect(openExternal('https://example.org/')).resolves.toBeUndefined();
  });
});

describe('in a plain browser', () => {
  it('opens everything in a new browser window', async () => {
    await openExternal('tel:+963');
    await openHelp('09.html');
    expect(opened).toEqual(['_blank tel:+963', `_blank ${ONLINE_HELP_BASE_URL}09.html`]);
  });
});
