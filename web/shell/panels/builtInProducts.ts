// The product list shipped with the program, shown until the feed or a stored copy answers.
import type { ProductEntry } from './products';

export const BUILT_IN_PRODUCTS: ProductEntry[] = [
  {
    id: 'zelvora',
    nameAr: 'زلفورا',
    nameEn: 'Zelvora',
    desc: 'إدارة خدمات العملاء والاشتراكات والفوترة الدورية والمقبوضات متعددة العملات — بدون إنترنت.',
    icon: '🧾',
    badge: 'featured',
  },
  {
    id: 'norvix-stock',
    nameAr: 'مخزوني',
    nameEn: 'Norvix Stock',
    desc: 'مستودعات وأصناف وحركات إدخال وإخراج مع تنبيهات الحد الأدنى وجرد دوري.',
    icon: '📦',
    badge: 'coming',
  },
  {
    id: 'norvix-clinic',
    nameAr: 'عيادتي',
    nameEn: 'Norvix Clinic',
    desc: 'مواعيد المرضى وملفاتهم والزيارات والفواتير لعيادة أو مركز صغير.',
    icon: '🩺',
    badge: 'new',
  },
  {
    id: 'norvix-pos',
    nameAr: 'نقطة البيع',
    nameEn: 'Norvix POS',
    desc: 'بيع سريع بالباركود، ورديات الكاشير، وإيصالات مطبوعة تعمل بلا اتصال.',
    icon: '🛒',
  },
];
