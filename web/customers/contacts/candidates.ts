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
    taken.add(key);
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
 * The customer rows of the ticked candidates, in order. `ms` is read once for
 * the whole import; k counts from 1 and is written with at least three digits.
 */
export function importedCustomers(
  selected: readonly ImportCandidate[],
  format: ContactsFormat,
  ms: number,
  now: string,
): Customer[] {
  return selected.map((candidate, index) => {
    const k = index + 1;
    return {
      id: importedCustomerId(ms, k),
      customerCode: importedCustomerCode(ms, k),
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
