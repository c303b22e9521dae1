// PIN digests: the lower-case hexadecimal SHA-256 of the PIN's UTF-8 bytes, the
// same digest the native side stores, so either side can check the other's.

const PIN_HASH_PATTERN = /^[0-9a-f]{64}$/;

/** The PIN's digest (64 lower-case hex digits). Fails only when the digest service does. */
export async function hashPin(pin: string): Promise<string> {
  const bytes = new TextEncoder().encode(pin);
  const digest = await globalThis.crypto.subtle.digest('SHA-256', bytes);
  let hex = '';
  for (const byte of new Uint8Array(digest)) hex += byte.toString(16).padStart(2, '0');
  return hex;
}

/** True for exactly 64 characters of 0-9 and a-f; upper case does not count. */
export function isPinHash(value: unknown): value is string {
  return typeof value === 'string' && PIN_HASH_PATTERN.test(value);
}

/**
 * Whether the entered PIN matches the stored value: a digest is compared as a
 * digest, anything else as a PIN an older row still holds in plain text.
 */
export async function verifyPin(stored: string | null | undefined, entered: string): Promise<boolean> {
  const value = stored ?? '';
  if (isPinHash(value)) return (await hashPin(entered)) === value;
  return value !== '' && entered === value;
}
