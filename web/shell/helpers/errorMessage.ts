// The text of an error toast after a failed operation: the failure's own text
// when it is already Arabic, else the screen's fallback with the failure's text
// after it, so a native or database message is never shown on its own.

const ARABIC_LETTER = /[\u0600-\u06FF]/;

export function messageOf(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return '';
}

/** The failure's own text when it is Arabic (a refusal the host worded for the user), else undefined. */
export function arabicMessageOf(error: unknown): string | undefined {
  const message = messageOf(error);
  return ARABIC_LETTER.test(message) ? message : undefined;
}

export function formatErrorMessage(error: unknown, fallback: string): string {
  const message = messageOf(error);
  if (message === '') return fallback;
  if (ARABIC_LETTER.test(message)) return message;
  return `${fallback}: ${message}`;
}
