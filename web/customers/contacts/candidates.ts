// Which parsed contacts the import offers ticked, and the customer rows the
// ticked ones become.
import { importedCustomerCode, importedCustomerId } from '../../data/ids';
import type { Customer } from '../../data/types';
import { normalizePhoneKey } from '../../data/rules/phoneKey';
import type { ContactsFormat, ImportCandidate, ParsedContact } from './types';

type CustomerPhones = Pick<Customer, 'mobile' | 'whatsappNumber'>;

/**
 * A contact is a duplicate when its number gives no key, or a key that an
 * existing customer (mobile or WhatsApp, archived ones too) or an earlier
 * contact of the same import already has.
 */
export function buildImportCandidates(contacts: readonly ParsedContact[], customers: readonly CustomerPhones[]): ImportCandidate[] {
  const taken = new Set<string>();
  for (const customer of customers) {
    for (const number of [customer.mobile, customer.whatsappNumber]) {
      const key = number ? normalizePhoneKey(number) : '';
      if (key) taken.add(key);
    }
  }
  return contacts.map((contact) => {
    const key = normalizePhoneKey(contact.mobile);
    const isDuplicate = !key || taken.has(key);
    if (key) taken.add(key);
    return {
      name: String(contact.name ?? '').trim(),
      mobile: key,
      rawMobile: String(contact.mobile ?? '').trim(),
      email: contact.email ?? '',
      city: contact.city ?? '',
      selected: !isDuplicate,
      isDuplicate,
    };
  });
}

export const FORMAT_LABELS: Record<ContactsFormat, string> = { vcard: 'vCard', csv: 'CSV', text: 'نص حر' };

/**
 * The codes of an import of `count` customers: "CUST-", the last four digits of
 * a batch time and the position (at least three digits). The batch time starts
 * at `ms` and moves on until no code of the batch is already stored.
 */
export function importedCustomerCodes(ms: number, count: number, storedCodes: Iterable<string>): string[] {
  const stored = new Set(storedCodes);
  for (let shift = 0; shift < 10_000; shift++) {
    const codes = Array.from({ length: count }, (_, index) => importedCustomerCode(ms + shift, index + 1));
    if (!codes.some((code) => stored.has(code))) return codes;
  }
  // Every batch time is taken somewhere: fall back to free codes one by one.
  const codes: string[] = [];
  for (let n = ms; codes.length < count; n++) {
    const code = `CUST-${n}`;
    if (!stored.has(code)) codes.push(code);
  }
  return codes;
}

/**
 * The customer rows of the ticked candidates, in order. `ms` is read once for
 * the whole import; k counts from 1. No code equals one in `storedCodes`.
 */
export function importedCustomers(
  selected: readonly ImportCandidate[],
  format: ContactsFormat,
  ms: number,
  now: string,
  storedCodes: Iterable<string> = [],
): Customer[] {
  const codes = importedCustomerCodes(ms, selected.length, storedCodes);
  return selected.map((candidate, index) => {
    const k = index + 1;
    return {
      id: importedCustomerId(ms, k),
      customerCode: codes[index]!,
      status: 'active',
      customerType: 'individual',
      name: candidate.name,
      companyName: '',
      contactPerson: '',
      mobile: candidate.rawMobile,
      whatsappNumber: '',
      email: candidate.email,
      secondaryPhone: '',
      country: 'سوريا',
      city: candidate.city,
      address: '',
      website: '',
      preferredContactChannel: 'whatsapp',
      customerSource: `استيراد دفعة (${FORMAT_LABELS[format]})`,
      notes: '',
      createdAt: now,
      updatedAt: now,
    };
  });
}
