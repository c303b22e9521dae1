// The store's own texts: toasts, audit labels and notes.

export const TEXT_WELCOME_SEEDED = 'أهلاً بك! تم تحميل البيانات التجريبية العربية بنجاح.';
export const TEXT_UNKNOWN_BACKEND = 'غير معروف';
export const TEXT_UNKNOWN_ERROR = 'خطأ غير معروف';

/** "فشل تهيئة قاعدة البيانات المحلية (<backend>). الخطأ: <message>" */
export function startupFailureText(backend: string | undefined, message: string): string {
  return `فشل تهيئة قاعدة البيانات المحلية (${backend || TEXT_UNKNOWN_BACKEND}). الخطأ: ${message || TEXT_UNKNOWN_ERROR}`;
}

export const TEXT_RELOAD_FAILED = 'حدث خطأ أثناء تحميل بيانات قاعدة البيانات المحلية.';

export const TEXT_SCAN_FAILED = 'حدث خطأ أثناء فحص ومطابقة تنبيهات التجديد.';
export const TEXT_SCAN_NOTHING_NEW = 'لم يتم العثور على أي استحقاقات جديدة للتنبيه عنها.';
export const SCAN_AUDIT_NOTE = 'تنبيه تم توليده آلياً بواسطة الفحص التلقائي';

export function scanFoundText(count: number): string {
  return `تم إنتاج ${count} تنبيهات تجديد أو دفع مستحقة جديدة!`;
}

export const TEXT_WIPE_DONE = 'تم حذف كافة البيانات بنجاح وبدء استخدام جديد فارغ ونظيف!';
export const TEXT_WIPE_FAILED = 'حدث خطأ أثناء تصفير بيانات التطبيق.';

export const TEXT_SCENARIO_DONE = 'تم تحميل سيناريو حلب التجريبي بنجاح! 🎭';
export const TEXT_SCENARIO_FAILED = 'حدث خطأ أثناء تحميل السيناريو التجريبي.';

export function scenarioFailureText(message: string): string {
  return message ? `حدث خطأ أثناء تحميل السيناريو التجريبي: ${message}` : TEXT_SCENARIO_FAILED;
}

export function bulkCreateLabel(count: number): string {
  return `إدراج دفعة: ${count} سجل`;
}

export function bulkDeleteLabel(count: number): string {
  return `حذف دفعة: ${count} سجل`;
}
