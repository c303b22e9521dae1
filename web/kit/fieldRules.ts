// What a form says beside a field that is wrong, and the small checks behind
// those messages. Plain functions: the screens' rule modules use them too.

export const MSG_REQUIRED = 'هذا الحقل مطلوب.';
export const MSG_EMAIL = 'البريد الإلكتروني غير صحيح، مثال: name@example.com';
export const MSG_AMOUNT = 'أدخل مبلغاً أكبر من صفر.';
export const MSG_NUMBER = 'أدخل رقماً صحيحاً.';
export const MSG_DATE = 'اختر التاريخ كاملاً: اليوم والشهر والسنة.';
export const MSG_URL = 'الرابط غير صحيح، مثال: https://example.com';

export function isBlank(text: string | null | undefined): boolean {
  return (text ?? '').trim() === '';
}

/** A typed confirmation word counts when it matches once surrounding blanks are dropped. */
export function isTypedWord(typed: string, word: string): boolean {
  return typed.trim() === word;
}

/** A plausible address: something, "@", a domain with a dot; no blanks. */
export function isEmail(text: string): boolean {
  return /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(text.trim());
}

export function isWebAddress(text: string): boolean {
  try {
    const url = new URL(text.trim());
    return url.protocol === 'http:' || url.protocol === 'https:';
  } catch {
    return false;
  }
}

/** Field key → what is wrong with it; a key absent or empty is fine. */
export type Problems<K extends string = string> = Partial<Record<K, string | null | undefined>>;

export function hasProblems(problems: Problems): boolean {
  return Object.values(problems).some(Boolean);
}

/** Arabic-Indic (٠-٩) and Persian (۰-۹) digits as the Latin digits 0-9; other characters unchanged. */
export function toLatinDigits(text: string): string {
  return text.replace(/[\u0660-\u0669\u06F0-\u06F9]/g, (digit) => String(digit.charCodeAt(0) & 0xf));
}
