// The finance page's labels and messages.
import type { FinanceList } from './financeRules';

export const LIST_BUTTONS: ReadonlyArray<[FinanceList, string]> = [
  ['receivables', 'ديون العملاء (مستحقات لنا)'],
  ['cash_in', 'سجل المقبوضات (Cash In)'],
  ['payables', 'مصاريف الشركة علينا'],
  ['cash_out', 'سجل المدفوعات (Cash Out)'],
];

export function obligationChip(status: string | null | undefined): string {
  switch (status) {
    case 'paid':
      return 'مسدد بالكامل';
    case 'partially_paid':
      return 'مسدد جزئياً';
    case 'cancelled':
      return 'معفى / ملغي';
    default:
      return 'غير مسدد';
  }
}

export function payableCategoryLabel(category: string | null | undefined): string {
  switch (category) {
    case 'hosting':
      return 'حجز دومينات وسيرفرات';
    case 'payroll':
      return 'رواتب ومكافآت موظفين';
    case 'marketing':
      return 'إعلانات وحملات ترويجية';
    default:
      return 'نثرية ومصاريف إدارية';
  }
}

export const PAYABLE_CATEGORY_OPTIONS: ReadonlyArray<[string, string]> = [
  ['hosting', 'سيرفرات، حجز نطاقات، أدوات كلاود'],
  ['payroll', 'رواتب ومستحقات المطورين الداخليين'],
  ['marketing', 'ميزانية تسويقية وحملات Meta'],
  ['admin', 'مصاريف إدارية، مكاتب، نثريات'],
];

export function payableStatusLabel(status: string | null | undefined): string {
  return status === 'paid' ? 'مسددة' : 'قيد الانتظار';
}

export function cashInMethodLabel(method: string): string {
  switch (method) {
    case 'bank_transfer':
      return 'حوالة بنكية';
    case 'cash':
      return 'نقداً كاش';
    case 'hawala':
      return 'حوالة هرم/فؤاد';
    // Stored methods this page does not offer still read in Arabic.
    case 'western_union':
      return 'ويسترن يونيون';
    case 'other':
      return 'أخرى';
    default:
      return method;
  }
}

export function cashOutMethodLabel(method: string): string {
  switch (method) {
    case 'bank_transfer':
      return 'حوالة بنكية خارج سوريا';
    case 'cash':
      return 'نقداً كاش';
    default:
      return 'بوابة هرم للتحويل';
  }
}

export const PAYMENT_METHOD_OPTIONS: ReadonlyArray<[string, string]> = [
  ['bank_transfer', 'حوالة بنكية أو بطاقة فيزا'],
  ['cash', 'نقداً من الصندوق كاش'],
  ['hawala', 'حوالة هرم أو فؤاد'],
];

export const T = {
  pageLabel: 'الحركات المالية علينا ولنا',
  heading: 'الحركات المالية والمطابقة',
  subheading: 'تتبع الديون والمقبوضات الفردية، وتوثيق مصاريف الشركة والتحكم بخصومات السيرفرات والتراخيص.',
  allCurrencies: 'كل العملات',
  generate: 'توليد فواتير التجديد الدورية',
  newPayable: 'تسجيل التزام مالي علينا',
  missing: '---',
  emptyReceivables: 'لا توجد سجلات ديون أو مستحقات مالية مطابقة.',
  emptyCashIn: 'لا توجد دفعات مقبوضة مسجلة بعد.',
  emptyPayables: 'لا توجد مصاريف أو التزامات سابقة مسجلة على الشركة علينا.',
  emptyCashOut: 'لا توجد حركات سحب أو مصاريف حقيقية مسددة نقداً بعد.',
  fullyAllocated: 'موزع بالكامل',
  closed: 'مغلقة',
  reference: 'المرجع: ',
  manualAllocate: 'خصم ومطابقة يدوية',
  manualAllocateTip: 'مطابقة الرصيد المعلق',
  waive: 'إعفاء / إلغاء',
  waiveTip: 'إعفاء العميل من هذا المستحق نهائياً (يتطلب سبباً موثقاً)',
  pay: 'دفع وتسديد الحساب',
  deletePayable: 'حذف الالتزام',

  // Payable form
  payableFormTitle: 'تسجيل فاتورة/مصروف مستحق علينا',
  payableDescription: 'وصف البند المالي المصروف *',
  payableDescriptionExample: 'مثال: فاتورة تجديد سيرفر Hetzner الألماني',
  payableCategory: 'تصنيف المصاريف',
  payableAmount: 'القيمة المالية الإجمالية *',
  payableAmountExample: 'مثال: 45.50',
  payableCurrency: 'عملة المطالبة للالتزام علينا',
  payableRateHint: 'يُحفظ مع العملية لتقارير التحويل المستقبلية. اتركه فارغاً لاستخدام السعر الافتراضي.',
  payableDueDate: 'آخر تاريخ دفع مستوجب *',
  equalsNow: 'يعادل حالياً: ',
  cancel: 'إلغاء',
  savePayable: 'حفظ وتسجيل المصروف',
  badPayableAmount: 'الرجاء إدخال قيمة صحيحة وموجبة لمستحق المصاريف.',
  missingPayableDescription: 'الرجاء كتابة وصف البند المالي المصروف.',
  missingDueDate: 'الرجاء إدخال تاريخ استحقاق المصروف.',
  badRate: 'سعر الصرف يجب أن يكون رقماً أكبر من صفر، أو اتركه فارغاً لاستخدام السعر الافتراضي.',
  payableSaved: 'تم تسجيل الالتزام المالي المستحق على الشركة بنجاح.',
  payableSaveFailed: 'حدث خطأ أثناء حفظ المصروف المالي',
  payableAudit: 'تسجيل المستحق مالي علينا للشركة: ',

  // Paying a payable
  payDialogTitle: 'تسجيل عملية سحب وتسديد لمصروف علينا',
  payAmount: 'المبلغ الفعلي المدفوع حالياً *',
  payRateHint: 'يُوثَّق سعر الصرف لحظة الدفع للدقة المحاسبية في التقارير المحوّلة.',
  payRateExample: 'السعر الافتراضي: ',
  payMethod: 'طريقة السحب والتحويل',
  payReference: 'رقم المرجع المصرفي أو إشعار التحويل',
  payReferenceExample: 'مثال: TXN-41142211',
  payNotes: 'ملاحظات وربط المستندات الصادرة',
  confirmPay: 'إقرار الخصم المالي',
  badPayAmount: 'الرجاء تحديد كلفة وقيمة تسديد المصروف الفعلي.',
  paySaved: 'تم تسجيل حوالة التسديد والخصم من الحساب بنجاح.',
  payFailed: 'حدث خطأ أثناء تسجيل الدفعة الصادرة',
  payAudit: 'تسجيل دفعة صادرة من ميزانية الشركة بقيمة ',
  payStatusAudit: 'تحديث حالة المصروف لـ ',

  // Deleting a payable
  deleteRefused: 'لا يمكن حذف الالتزام المالي لوجود دفعات مسجلة ومسحوبة عليه.',
  deleteTitle: 'حذف التزام مالي نهائي',
  deletePayee: 'الجهة المستفيدة:',
  description: 'الوصف:',
  amount: 'المبلغ:',
  deleteWarning: '⚠️ الحذف نهائي ولا يمكن التراجع عنه. تأكّد من عدم وجود دفعات أو تسويات مرتبطة قبل المتابعة.',
  deleteConfirm: 'حذف نهائي',
  deleting: 'جارٍ الحذف...',
  deleted: 'تم حذف الالتزام بنجاح.',
  deleteFailed: 'حدث خطأ أثناء الحذف',
  deleteAudit: 'حذف التزام مالي علينا: ',

  // Manual allocation
  settled: 'هذه المستحقات مسددة بالكامل مسبقاً ولا تقبل دفعات إضافية.',
  allocateFailed: 'حدث خطأ أثناء المطابقة المالية',
  allocateStatusAudit: 'تحديث حالة المستحق بعد المطابقة والخصم',

  // Waiver
  waiverTitle: 'إعفاء / إلغاء مستحق مالي',
  customer: 'العميل:',
  waivedRemaining: 'الرصيد المتبقي المعفى:',
  waivedOwesNothing: 'معفى — لا شيء مستحق',
  waiverNote:
    '💡 الإعفاء قرار نهائي: يُستبعد المستحق من أرصدة العميل والتقارير والفواتير الدورية المقبلة، ويُسجل سببه في سجل العمليات للتدقيق. لا يؤثر على أي مقبوضات سابقة.',
  waiverReason: 'سبب الإعفاء (إلزامي وموثق) *',
  waiverReasonExample: 'مثال: إعفاء ترويجي بمناسبة افتتاح العميل لفرع جديد، أو خطأ في الفوترة الأصلية...',
  waiverBack: 'تراجع',
  waiverConfirm: 'تأكيد الإعفاء النهائي',
  waiverShort: 'الرجاء كتابة سبب الإعفاء بجملة واضحة (5 أحرف على الأقل) لأغراض التدقيق.',
  waiverAllocated: 'لا يمكن إعفاء مستحق عليه دفعات مسجلة. عالج الدفعات أولاً أو استخدم التسوية.',
  waiverSaved: 'تم تسجيل الإعفاء وإلغاء المستحق نهائياً. لن يظهر في الأرصدة أو التقارير المقبلة.',
  waiverFailed: 'حدث خطأ أثناء تسجيل الإعفاء',

  // Periodic invoices
  nothingToGenerate: 'لا توجد اشتراكات متجددة تحتاج لتوليد فواتير جديدة (كل الدورات مولّدة مسبقاً).',
  generateFailed: 'حدث خطأ أثناء توليد الفواتير الدورية',
  generateAudit: 'فاتورة دورية تلقائية: ',
} as const;

export function noBalanceText(customer: string, currencyCode: string): string {
  return `لا توجد أرصدة مقبوضة غير موزعة للعميل "${customer}" بالعملة (${currencyCode}). تفضل بتسجيل قبض جديد للعميل أولاً.`;
}

export function allocationAudit(paymentId: string, obligationDescription: string): string {
  return `تسوية يدوية: توزيع رصيد معلق من الدفعة ${paymentId} على المستحق ${obligationDescription}`;
}

export function allocatedText(amount: string): string {
  return `تم إجراء التسوية والمطابقة بنجاح! تم خصم ${amount} من الرصيد المتوفر.`;
}

export function waiverAudit(description: string, reason: string): string {
  return `إعفاء المستحق "${description}" — السبب: ${reason}`;
}

export function generatedText(count: number): string {
  return `تم توليد ${count} فاتورة تجديد دورية بنجاح للاشتراكات المتجددة!`;
}

export function skippedText(count: number): string {
  return `تم تخطي ${count} اشتراك لأن تاريخ استحقاق آخر فاتورة فيه فارغ أو غير صالح.`;
}

export function skippedNoRateText(count: number): string {
  return `تم تخطي ${count} اشتراك لأن عملة فاتورته بلا سعر صرف معتمد. حدّد السعر من الإعدادات ← إدارة العملات وأسعار الصرف ← تحديث السعر، ثم أعد التوليد.`;
}

export function payableRateLabel(symbol: string): string {
  return `سعر الصرف الحالي (1 دولار = ؟ ${symbol})`;
}

export function payRateLabel(symbol: string): string {
  return `سعر الصرف عند الدفع (1 دولار = ؟ ${symbol})`;
}
