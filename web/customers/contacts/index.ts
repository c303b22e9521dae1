// Contacts import rules: phone keys, the three parsers and the candidates.
export { normalizePhoneKey } from '../../data/rules/phoneKey';
export { decodeQuotedPrintable } from './vcard';
export {
  detectContactsFormat,
  parseContacts,
  parseContactsGradually,
  parseCsvContacts,
  parseTextContacts,
  parseVCardContacts,
  readContactsFile,
  type GradualOptions,
} from './parsers';
export { FORMAT_LABELS, buildImportCandidates, importedCustomers } from './candidates';
export type { ContactsFormat, ImportCandidate, ParsedContact } from './types';
