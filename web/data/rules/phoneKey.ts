// The national mobile key of a phone number: the nine digits after the 0 of
// the Syrian form 09…, so 09…, +963 9…, 00963 9… and 9… written bare match.

/** The value 0–9 of an ASCII, Arabic-Indic (٠–٩) or Eastern Arabic-Indic (۰–۹) digit, else -1. */
export function digitValue(ch: string): number {
  const code = ch.charCodeAt(0);
  if (code >= 0x30 && code <= 0x39) return code - 0x30;
  if (code >= 0x660 && code <= 0x669) return code - 0x660;
  if (code >= 0x6f0 && code <= 0x6f9) return code - 0x6f0;
  return -1;
}

/** The digits of a typed number as 0–9; people here type them in either script. */
export function phoneDigits(text: string): string {
  let digits = '';
  for (const ch of String(text ?? '')) {
    const value = ch.length === 1 ? digitValue(ch) : -1;
    if (value >= 0) digits += String(value);
  }
  return digits;
}

/** The key, or the empty text when the number is not a Syrian mobile. */
export function normalizePhoneKey(text: string): string {
  let digits = phoneDigits(text);
  if (digits.startsWith('00')) digits = digits.slice(2);
  if (digits.startsWith('963') && digits.length === 12) digits = digits.slice(3);
  if (digits.startsWith('0')) digits = digits.slice(1);
  return digits.length === 9 && digits.startsWith('9') ? digits : '';
}
