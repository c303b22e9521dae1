import { describe, expect, it } from 'vitest';
import { hashPin, isPinHash, verifyPin } from './pin';

const HASH_1234 = '03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4';

describe('hashPin', () => {
  it.each([
    ['1234', HASH_1234],
    ['', 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'],
    ['000000', '91b4d142823f7d20c5f08df69122de43f35f057a988d9619f6d3138485c9a203'],
  ])('hashPin(%j) is the lower-case hex SHA-256', async (pin, digest) => {
    expect(await hashPin(pin)).toBe(digest);
  });

  it('hashes the UTF-8 bytes of the text', async () => {
    // Arabic-Indic digits are two UTF-8 bytes each; a digest of UTF-16 units would differ.
    expect(await hashPin('١٢٣٤')).toBe('29b44c1ecbb1287f61a0b0b3d4971ff54c499c61480cd84cf6d6534e7b40df9d');
  });
});

describe('isPinHash', () => {
  it.each([
    [HASH_1234, true],
    [HASH_1234.toUpperCase(), false],
    [HASH_1234.slice(1), false],
    [`${HASH_1234}0`, false],
    [`${HASH_1234.slice(0, 63)}g`, false],
    [` ${HASH_1234.slice(1)}`, false],
    ['1234', false],
    ['', false],
    [null, false],
    [undefined, false],
  ])('%j → %s', (value, expected) => {
    expect(isPinHash(value)).toBe(expected);
  });
});

describe('verifyPin', () => {
  it.each([
    ['a digest and its PIN', HASH_1234, '1234', true],
    ['a digest and another PIN', HASH_1234, '1235', false],
    ['a digest and its own text typed', HASH_1234, HASH_1234, false],
    ['a plain PIN typed the same', '1234', '1234', true],
    ['a plain PIN typed differently', '1234', '12345', false],
    ['an upper-case digest is plain text', HASH_1234.toUpperCase(), '1234', false],
    ['an upper-case digest typed as is', HASH_1234.toUpperCase(), HASH_1234.toUpperCase(), true],
    ['an empty stored value', '', '1234', false],
    ['no stored value', null, '1234', false],
  ])('%s', async (_what, stored, entered, expected) => {
    expect(await verifyPin(stored, entered)).toBe(expected);
  });

  it('fails when the digest service fails', async () => {
    const subtle = globalThis.crypto.subtle;
    const digest = subtle.digest;
    subtle.digest = () => Promise.reject(new Error('no digest'));
    try {
      await expect(verifyPin(HASH_1234, '1234')).rejects.toThrow('no digest');
    } finally {
      subtle.digest = digest;
    }
  });
});
