// Fixed names and images the shell shows in several places.
export const APP_TITLE = 'زلفورا 2026';
export const APP_TITLE_LATIN = 'Zelvora 2026';
export const APP_TAGLINE = 'إدارة خدمات العملاء والاشتراكات';
/** The short product name, shown where no page label applies. */
export const APP_SHORT_NAME = 'زلفورا';

export const PRODUCT_LOGO_URL = '/zelvora-logo.png';
export const MAKER_LOGO_URL = '/norvixlabs-logo.png';
export const MAKER_LINE = 'نورفكس لابز • Norvix Labs';
export const MAKER_NOTICE = '© 2026 نورفكس لابز — جميع الحقوق محفوظة';
