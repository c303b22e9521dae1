// The maker's other programs: the stored or built-in list at once, refreshed
// from the feed when the stored copy is older than six hours.
import { useEffect, useRef, useState } from 'react';
import { openExternal } from '../helpers/external';
import { CloseButton, DialogFrame } from '../../kit';
import {
  MAKER_SITE_URL,
  PRODUCTS_PAGE_URL,
  PRODUCT_BADGE_LABELS,
  formatProductsDate,
  isCurrentProduct,
  isProductsCacheStale,
  type ProductBadge,
  type ProductEntry,
  type ProductsListing,
} from './products';
import { loadOfflineProducts, syncProducts } from './productsSync';

const BADGE_CHIPS: Record<ProductBadge, string> = {
  new: 'bg-sky-100 text-sky-700',
  coming: 'bg-amber-100 text-amber-800',
  featured: 'bg-violet-100 text-violet-700',
};

export const TEXT_PRODUCTS_SYNCING = 'جارٍ مزامنة القائمة مع موقع منتجات نورفكس لابز…';

export function sourceLine(listing: ProductsListing): string {
  switch (listing.kind) {
    case 'live':
      return `قائمة مزامنة — آخر تحديث: ${formatProductsDate(listing.updatedAt ?? listing.fetchedAt)}`;
    case 'cache':
      return `لا إنترنت الآن — تُعرض آخر نسخة محفوظة (${formatProductsDate(listing.fetchedAt)})`;
    default:
      return 'قائمة مدمجة — تتحدث تلقائياً عند توفر الاتصال';
  }
}

function ProductImage({ product }: { product: ProductEntry }) {
  const [broken, setBroken] = useState(false);
  if (product.image && !broken) {
    return (
      <img
        src={product.image}
        alt=""
        referrerPolicy="no-referrer"
        loading="lazy"
        onError={() => setBroken(true)}
        className="h-12 w-12 shrink-0 rounded-xl object-cover"
      />
    );
  }
  return (
    <span className="flex h-12 w-12 shrink-0 items-center justify-center rounded-xl bg-slate-100 text-2xl" aria-hidden>
      {product.icon ?? '📦'}
    </span>
  );
}

export function ProductCard({ product }: { product: ProductEntry }) {
  return (
    <article className="flex flex-col gap-2 rounded-xl border border-slate-200 bg-white p-4 shadow-sm" data-testid="product-card" data-product-id={product.id}>
      <div className="flex items-start gap-3">
        <ProductImage product={product} />
        <div className="min-w-0 flex-1">
          <h3 className="font-bold text-slate-900">
            {product.nameAr} <span className="text-sm font-normal text-slate-400">— {product.nameEn}</span>
          </h3>
          <div className="mt-1 flex flex-wrap gap-1.5 text-xs font-bold">
            {isCurrentProduct(product.nameEn) && <span className="rounded-full bg-emerald-100 px-2 py-0.5 text-emerald-700">التطبيق الحالي</span>}
            {product.badge && <span className={`rounded-full px-2 py-0.5 ${BADGE_CHIPS[product.badge]}`}>{PRODUCT_BADGE_LABELS[product.badge]}</span>}
          </div>
        </div>
      </div>
      {product.desc && <p className="text-sm leading-7 text-slate-600">{product.desc}</p>}
      {product.url ? (
        <button type="button" onClick={() => void openExternal(product.url!)} className="self-start text-sm font-bold text-sky-700 hover:underline">
          صفحة المنتج في المتصفح ←
        </button>
      ) : (
        <p className="text-xs text-slate-400">ضمن عائلة نورفكس لابز — التفاصيل عند الإطلاق.</p>
      )}
    </article>
  );
}

export interface ProductsPanelProps {
  onClose: () => void;
}

export function ProductsPanel({ onClose }: ProductsPanelProps) {
  const [listing, setListing] = useState<ProductsListing | null>(null);
  const [syncing, setSyncing] = useState(false);
  const started = useRef(false);

  useEffect(() => {
    let open = true;
    // A repeated start of the same opening (a remount in development) does nothing.
    if (!started.current) {
      started.current = true;
      void (async () => {
        const offline = await loadOfflineProducts();
        if (!open) return;
        setListing(offline);
        if (!isProductsCacheStale(offline.kind === 'shipped' ? undefined : offline.fetchedAt)) return;
        setSyncing(true);
        const live = await syncProducts();
        if (!open) return;
        setSyncing(false);
        if (live) setListing(live);
      })();
    }
    return () => {
      open = false;
    };
  }, []);

  return (
    <DialogFrame animated label="منتجات نورفكس لابز" layer="z-50" boxClass="flex max-h-full flex-col overflow-hidden bg-white max-w-3xl rounded-2xl" closeOnBackdrop onClose={onClose} testId="products-panel">
      <header className="flex items-start justify-between gap-3 bg-gradient-to-l from-blue-700 to-sky-500 p-5 text-white">
        <div>
          <h2 className="text-lg font-bold">🚀 منتجات نورفكس لابز</h2>
          <p className="mt-1 text-sm text-white/85">أنظمة وتطبيقات جديدة لخدمة عملك — اكتشفها دون مغادرة التطبيق.</p>
        </div>
        <CloseButton onClick={onClose} dark />
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto bg-slate-50 p-5">
        {listing === null ? (
          <p className="py-10 text-center text-slate-500">جارٍ تحميل قائمة المنتجات…</p>
        ) : (
          <div className="grid gap-3 md:grid-cols-2" data-listing={listing.kind}>
            {listing.products.map((product) => (
              <ProductCard key={product.id} product={product} />
            ))}
          </div>
        )}
      </div>
      <footer className="flex flex-wrap items-center justify-between gap-3 border-t border-slate-200 p-4">
        <p className="text-xs text-slate-500" data-testid="products-source">
          {syncing ? TEXT_PRODUCTS_SYNCING : listing ? sourceLine(listing) : ''}
        </p>
        <div className="flex flex-wrap gap-2">
          <button
            type="button"
            onClick={() => void openExternal(MAKER_SITE_URL)}
            className="rounded-xl border border-slate-300 px-4 py-2 text-sm font-bold text-slate-700 hover:bg-slate-100"
          >
            🏠 موقع نورفكس لابز
          </button>
          <button
            type="button"
            onClick={() => void openExternal(PRODUCTS_PAGE_URL)}
            className="rounded-xl bg-blue-700 px-4 py-2 text-sm font-bold text-white hover:bg-blue-600"
          >
            🌐 فتح صفحة المنتجات الكاملة
          </button>
        </div>
      </footer>
    </DialogFrame>
  );
}
