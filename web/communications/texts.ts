// The communications page's own texts.
export const TEXT_EMPTY_MESSAGE = 'الرجاء كتابة محتوى الرسالة والتأكد من رقم هاتف المستلم.';
export const TEXT_EMPTY_RESEND = 'الرجاء التأكد من محتوى الرسالة ورقم الواتساب المستهدف.';
export const TEXT_SENT = 'تم فتح محادثة الواتساب وتسجيل الحركة المالية واللوج في حساب العميل بنجاح!';
export const TEXT_SEND_FAILED = 'حدث خطأ أثناء أرشفة التنبيه وحفظ سجل التواصل';
export const TEXT_SKIPPED = 'تمت أرشفة وتجاوز التنبيه بنجاح.';
export const TEXT_SKIP_FAILED = 'فشل أرشفة التنبيه';
export const TEXT_REOPENED = 'تمت إعادة التنبيه إلى قائمة التنبيهات الجارية بنجاح.';
export const TEXT_REOPEN_FAILED = 'فشلت إعادة التنبيه إلى القائمة الجارية';
export const TEXT_RESENT = 'تم فتح واتساب وتسجيل عملية إعادة الإرسال في السجل بنجاح!';
export const TEXT_RESEND_FAILED = 'حدث خطأ أثناء تسجيل عملية إعادة الإرسال';
export const AUDIT_SENT_LOG = 'مراسلة واتساب مسجلة للعميل وتوجيه الحوالة';
export const AUDIT_SENT_STATUS = 'أرشفة وحفظ حالة الإرسال للتنبيه الرقم ';
export const AUDIT_SKIPPED = 'تجاوز وأرشفة يدوية للتنبيه دون تواصل';
export const AUDIT_RESENT = 'إعادة إرسال رسالة واتساب مؤرشفة للعميل';
export const TEXT_NOTHING_OWED = 'لا يوجد مبلغ مستحق على هذا التنبيه: المستحق سُدد بالكامل أو أُعفي منذ إنشائه، فلا تُرسل رسالة مطالبة. يمكنك أرشفته دون إرسال.';
export const PHONE_EXAMPLE = 'مثال: 963944123456';
export const TEXT_NUMBER_WITHOUT_DIGITS = `اكتب رقم الواتساب بالأرقام، ${PHONE_EXAMPLE}`;

export const auditReopened = (title: string) => `إعادة التنبيه "${title}" من الأرشيف إلى التنبيهات الجارية`;
export const resendNote = (originalId: string) => `إعادة إرسال من السجل المؤرشف (الأصل: ${originalId})`;
