// What the contacts parsers read and what the import preview offers.

export interface ParsedContact {
  name: string;
  /** The number as read. */
  mobile: string;
  email?: string;
  city?: string;
}

export type ContactsFormat = 'vcard' | 'csv' | 'text';

export interface ImportCandidate {
  name: string;
  /** The national mobile key; empty when the number is not a valid mobile. */
  mobile: string;
  /** The number as read, trimmed. */
  rawMobile: string;
  email: string;
  city: string;
  selected: boolean;
  isDuplicate: boolean;
}

/** One contact, card, row or line read: its contact (null when it gives none) and how far the text is read. */
export interface ContactStep {
  contact: ParsedContact | null;
  at: number;
}
