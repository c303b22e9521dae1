// What a form says beside a field that is wrong, and the hook holding those
// messages. Forms set `noValidate`: the web view's own bubbles would be silent
// in our window and English besides.
import { useCallback, useRef, useState } from 'react';

export const MSG_REQUIRED = 'هذا الحقل مطلوب.';
export const MSG_EMAIL = 'البريد الإلكتروني غير صحيح، مثال: name@example.com';
export const MSG_AMOUNT = 'أدخل مبلغاً أكبر من صفر.';
export const MSG_NUMBER = 'أدخل رقماً صحيحاً.';
export const MSG_DATE = 'اختر التاريخ كاملاً: اليوم والشهر والسنة.';
export const MSG_URL = 'الرابط غير صحيح، مثال: https://example.com';

export function isBlank(text: string | null | undefined): boolean {
  return (text ?? '').trim() === '';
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

/**
 * The messages of one form. `show` puts a check's answer beside the fields
 * and, when something is wrong, moves focus to the first wrong field;
 * it answers true when nothing is wrong. `clear` drops a field's message once
 * the user changes it.
 */
export function useFieldMessages<K extends string>() {
  const [messages, setMessages] = useState<Problems<K>>({});
  const formRef = useRef<HTMLFormElement>(null);
  const show = useCallback((problems: Problems<K>): boolean => {
    setMessages(problems);
    if (!hasProblems(problems)) return true;
    setTimeout(() => formRef.current?.querySelector<HTMLElement>('[aria-invalid="true"]')?.focus(), 0);
    return false;
  }, []);
  const clear = useCallback((key: K) => setMessages((old) => (old[key] ? { ...old, [key]: undefined } : old)), []);
  return { messages, show, clear, formRef };
}
