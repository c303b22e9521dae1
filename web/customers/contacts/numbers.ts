// Which of a contact's numbers the import takes: the one marked mobile, else
// the preferred one, else the first that is a valid mobile, else the first.
import { normalizePhoneKey } from '../../data/rules/phoneKey';

export interface ContactNumber {
  text: string;
  /** Marked as a mobile (by its type, label or column). */
  mobile: boolean;
  /** Marked as the preferred number. */
  pref: boolean;
  /** A fax, pager or someone else's number: taken only when nothing else is there. */
  poor?: boolean;
}

function rank(number: ContactNumber): number {
  return (number.mobile ? 8 : 0) + (number.pref ? 4 : 0) + (number.poor ? 0 : 2) + (normalizePhoneKey(number.text) ? 1 : 0);
}

/** The number to import, the earliest of the best ranked; empty when there is none. */
export function chooseNumber(numbers: readonly ContactNumber[]): string {
  let best: ContactNumber | undefined;
  let bestRank = -1;
  for (const number of numbers) {
    if (!number.text) continue;
    const r = rank(number);
    if (r > bestRank) {
      best = number;
      bestRank = r;
    }
  }
  return best?.text ?? '';
}

/** Words that mark a number, a label or a column as a mobile. */
export const MOBILE_MARK = /mobile|cell|iphone|موبايل|جوال|محمول|خلوي/i;
/** Words that mark a fax, a pager or someone else's number. */
export const POOR_MARK = /fax|pager|assistant|callback|telex|tty|isdn|radio|فاكس/i;
