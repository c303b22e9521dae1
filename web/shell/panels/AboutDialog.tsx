// The about box: the program, its version and the maker's contacts; it opens
// the products panel above itself.
import { Globe, Mail, MapPin, MessageCircle, Phone, type LucideIcon } from 'lucide-react';
import { useState } from 'react';
import { APP_TAGLINE, APP_TITLE, APP_TITLE_LATIN, MAKER_LOGO_URL, MAKER_NOTICE, PRODUCT_LOGO_URL } from '../branding';
import { MAKER_SALES_EMAIL, MAKER_WHATSAPP_CHAT_URL, MAKER_WHATSAPP_NUMBER } from '../login/recoveryRequest';
import { openUrlViaOpener } from './links';
import { CloseButton, DialogFrame } from '../../kit';
import { MAKER_SITE_URL } from './products';
import { ProductsPanel } from './ProductsPanel';

export const MAKER_ADDRESS = 'حلب — شارع النيل، بناء الأمل، الطابق الثالث';
export const MAKER_PHONE = '+963212345678';

interface ContactLine {
  icon: LucideIcon;
  shown: string;
  link: string;
}

export const MAKER_CONTACTS: ContactLine[] = [
  { icon: Globe, shown: MAKER_SITE_URL.replace(/^https:\/\//, ''), link: MAKER_SITE_URL },
  { icon: Mail, shown: MAKER_SALES_EMAIL, link: `mailto:${MAKER_SALES_EMAIL}` },
  { icon: MessageCircle, shown: `+${MAKER_WHATSAPP_NUMBER}`, link: MAKER_WHATSAPP_CHAT_URL },
  { icon: Phone, shown: MAKER_PHONE, link: `tel:${MAKER_PHONE}` },
];

export interface AboutDialogProps {
  appVersion: string;
  onClose: () => void;
}

export function AboutDialog({ appVersion, onClose }: AboutDialogProps) {
  const [productsOpen, setProductsOpen] = useState(false);
  const [site, mail, chat, phone] = MAKER_CONTACTS;

  const contact = ({ icon: Icon, ...line }: ContactLine) => (
    <button
      type="button"
      title={line.link}
      onClick={() => void openUrlViaOpener(line.link)}
      className="flex w-full items-center gap-2 rounded-lg px-2 py-1 text-start text-sm text-slate-700 hover:bg-slate-100"
    >
      <Icon className="h-4 w-4 shrink-0 text-slate-400" aria-hidden />
      <span dir="ltr">{line.shown}</span>
    </button>
  );

  return (
    <>
      <DialogFrame animated label="حول التطبيق" layer="z-40" boxClass="flex max-h-full flex-col overflow-hidden bg-white max-w-md rounded-3xl" closeOnBackdrop onClose={onClose} testId="about-dialog">
        <header className="relative flex flex-col items-center gap-2 bg-gradient-to-b from-slate-900 to-slate-800 px-6 pb-6 pt-8 text-center text-white">
          <div className="absolute left-3 top-3">
            <CloseButton onClick={onClose} dark />
          </div>
          <img src={PRODUCT_LOGO_URL} alt="" className="h-16 w-16 rounded-2xl" />
          <h2 className="text-xl font-bold">
            {APP_TITLE} <span className="text-sm font-normal text-slate-400">{APP_TITLE_LATIN}</span>
          </h2>
          <p className="text-sm text-slate-300">{APP_TAGLINE}</p>
          <p className="rounded-full bg-white/10 px-3 py-0.5 text-xs text-amber-300" data-testid="about-version">
            الإصدار <span dir="ltr">{appVersion}</span>
          </p>
        </header>
        <div className="flex min-h-0 flex-col gap-4 overflow-y-auto p-5">
          <div className="flex items-center gap-3">
            <img src={MAKER_LOGO_URL} alt="" className="h-10 w-10 rounded-lg object-contain" />
            <div>
              <p className="font-bold text-slate-900">نورفكس لابز — Norvix Labs</p>
              <p className="text-xs text-slate-500">تطوير تطبيقات سطح المكتب الاحترافية</p>
            </div>
          </div>
          <div className="flex flex-col gap-0.5" data-testid="about-contacts">
            {contact(site!)}
            {contact(mail!)}
            <p className="flex items-center gap-2 px-2 py-1 text-sm text-slate-700">
              <MapPin className="h-4 w-4 shrink-0 text-slate-400" aria-hidden />
              {MAKER_ADDRESS}
            </p>
            {contact(chat!)}
            {contact(phone!)}
          </div>
          <button
            type="button"
            onClick={() => setProductsOpen(true)}
            className="rounded-xl bg-gradient-to-l from-blue-700 to-sky-500 py-2.5 text-sm font-bold text-white hover:opacity-90"
          >
            اكتشف منتجات نورفكس لابز الأخرى
          </button>
        </div>
        <footer className="border-t border-slate-200 px-5 py-3 text-center text-xs text-slate-400">
          {MAKER_NOTICE} • يعمل بدون اتصال (Offline-First)
        </footer>
      </DialogFrame>
      {productsOpen && <ProductsPanel onClose={() => setProductsOpen(false)} />}
    </>
  );
}
