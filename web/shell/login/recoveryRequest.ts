// The owner-PIN recovery request: the text sent to the maker, its e-mail
// subject, and the WhatsApp and e-mail links that carry it.

export const MAKER_WHATSAPP_NUMBER = '963944556677';
export const MAKER_SALES_EMAIL = 'sales@norvixlabs.com';
export const MAKER_HOURS_NOTE = 'الرد على الطلبات ضمن دوام نورفكس لابز: من 11 صباحاً حتى 7 مساءً';
/** The maker's click-to-chat address on WhatsApp. */
export const MAKER_WHATSAPP_CHAT_URL = `https://wa.me/${MAKER_WHATSAPP_NUMBER}`;

export const FALLBACK_APP_NAME = 'زلفورا';
export const FALLBACK_APP_VERSION = '1.0.0';

export interface AppIdentity {
  name: string;
  version: string;
}

export interface CompanyDetails {
  company_name: string;
  company_phone: string;
}

export const TEXT_NO_CONTACT_DETAILS = '(لم تُسجَّل بيانات التواصل في إعدادات التطبيق)';

/** The lines that describe the requester: company, phone, application and machine. */
export function buildRequestDetails(deviceCode: string, company: CompanyDetails, app: AppIdentity): string[] {
  const name = company.company_name.trim();
  const phone = company.company_phone.trim();
  const lines: string[] = [];
  if (name) lines.push(`اسم الشركة / المنشأة: ${name}`);
  if (phone) lines.push(`رقم الهاتف للتواصل: ${phone}`);
  if (!name && !phone) lines.push(TEXT_NO_CONTACT_DETAILS);
  lines.push(`التطبيق: ${app.name} — الإصدار ${app.version}`);
  lines.push(`رمز الجهاز: ${deviceCode}`);
  return lines;
}

export function buildPinRecoveryRequest(deviceCode: string, company: CompanyDetails, app: AppIdentity): string {
  return [
    'السلام عليكم ورحمة الله وبركاته،',
    'إلى السادة في شركة نورفكس لابز',
    '',
    `الموضوع: طلب استعادة رمز دخول المدير — تطبيق «${app.name}»`,
    '',
    '— بيانات الطلب —',
    ...buildRequestDetails(deviceCode, company, app),
    '',
    'نسيتُ رمز دخول المدير في التطبيق، وأرجو تزويدي بكود الاستعادة لإعادة تعيينه.',
    'ولكم جزيل الشكر.',
  ].join('\n');
}

export function pinRecoveryRequestSubject(app: AppIdentity): string {
  return `طلب استعادة رمز الدخول — تطبيق «${app.name}»`;
}

// encodeURIComponent escapes the UTF-8 bytes of everything but letters, digits and - _ . ! ~ * ' ( ).
export function makerWhatsAppLink(text: string): string {
  return `${MAKER_WHATSAPP_CHAT_URL}?text=${encodeURIComponent(text)}`;
}

export function makerMailLink(subject: string, body: string): string {
  return `mailto:${MAKER_SALES_EMAIL}?subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(body)}`;
}
