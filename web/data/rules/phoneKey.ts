// The national mobile key of a phone number: the nine digits after the 0 of
// the Syrian form 09…, so 09…, +963 9…, 00963 9… and 9… written bare match.

/** The key, or the empty text when the number is not a Syrian mobile. */
export function normalizePhoneKey(text: string): string {
  let digits = '';
  for (const ch of String(text ?? '')) if (ch >= '0' && ch <= '9') digits += ch;
  if (digits.startsWith('00')) digits = digits.slice(2);
  if (digits.startsWith('963') && digits.length === 12) digits = digits.slice(3);
  if (digits.startsWith('0')) digits = digits.slice(1);
  return digits.length === 9 && digits.startsWith('9') ? digits : '';
}
