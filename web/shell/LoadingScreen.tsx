// Shown from the first paint until storage is open, in the splash's dark so
// start-up moves from one dark screen to the next.
import { LoaderCircle } from 'lucide-react';
import { PRODUCT_LOGO_URL } from './branding';

export function LoadingScreen() {
  return (
    <div
      data-screen="loading"
      className="flex min-h-screen flex-col items-center justify-center gap-4 bg-gradient-to-b from-slate-950 via-slate-900 to-slate-950 p-8 text-center text-white"
    >
      {/* The web view paints nothing of a page until it shows an image or enough text: the logo is that image. */}
      <img src={PRODUCT_LOGO_URL} alt="" draggable={false} className="h-20 w-20 drop-shadow-xl" />
      <LoaderCircle className="h-8 w-8 animate-spin text-amber-400" aria-hidden />
      <h1 className="text-2xl font-bold">جاري تهيئة زلفورا...</h1>
      <p className="text-sm text-slate-300">جاري مزامنة قاعدة البيانات المحلية ومسح قواعد العمل.</p>
    </div>
  );
}

/** In the page area after a quick login, until the store's lists have loaded. */
export function ListsLoading() {
  return (
    <div data-testid="lists-loading" className="flex flex-col items-center justify-center gap-3 p-16 text-center text-slate-600">
      <LoaderCircle className="h-8 w-8 animate-spin text-amber-500" aria-hidden />
      <p className="text-sm font-bold">جاري مزامنة قاعدة البيانات المحلية ومسح قواعد العمل.</p>
    </div>
  );
}
