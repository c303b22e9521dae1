// The maker's news, as the store keeps them, with a manual refresh. Feed texts
// are shown as text only; a details button appears only for web links.
import { useEffect, useRef, useState } from 'react';
import { NEWS_PAGE_URL } from '../../data/news/newsFeed';
import type { NewsItem } from '../../data/news/types';
import { useApp } from '../../data/store/useApp';
import type { NewsTag } from '../../data/types';
import { openNewsLink } from './links';
import { CloseButton, DialogFrame } from '../../kit';
import { isWebLink } from './products';

export const NEWS_TAG_STYLES: Record<NewsTag, { label: string; chip: string }> = {
  update: { label: 'تحديث للتطبيق', chip: 'bg-blue-100 text-blue-700' },
  offer: { label: 'عرض أو خصم', chip: 'bg-amber-100 text-amber-800' },
  product: { label: 'تطبيق جديد', chip: 'bg-purple-100 text-purple-700' },
  news: { label: 'خبر', chip: 'bg-slate-100 text-slate-600' },
};

const REFRESH_SHOWN_MS = 2_500;
export const TEXT_NEWS_REFRESHED = 'تم جلب آخر الأخبار بنجاح.';
export const TEXT_NEWS_REFRESH_FAILED = 'تعذر جلب آخر الأخبار — قد يكون الاتصال بالإنترنت غير متاح. تُعرض أعلاه آخر نسخة محفوظة.';

type RefreshState = 'idle' | 'busy' | 'ok' | 'failed';

export function tagStyle(tag: string) {
  return NEWS_TAG_STYLES[tag as NewsTag] ?? NEWS_TAG_STYLES.news;
}

function NewsCard({ item }: { item: NewsItem }) {
  const style = tagStyle(item.tag);
  return (
    <article className="rounded-xl border border-slate-200 bg-white p-4 shadow-sm" data-testid="news-item">
      <div className="mb-2 flex flex-wrap items-center gap-2 text-xs">
        <span className={`rounded-full px-2.5 py-0.5 font-bold ${style.chip}`} data-testid="news-tag">
          {style.label}
        </span>
        {item.date && (
          <span dir="ltr" className="text-slate-400">
            {item.date}
          </span>
        )}
      </div>
      <h3 className="font-bold text-slate-900">{item.title}</h3>
      {item.body && <p className="mt-1 whitespace-pre-line text-sm leading-7 text-slate-600">{item.body}</p>}
      {isWebLink(item.link) && (
        <button
          type="button"
          onClick={() => void openNewsLink(item.link!)}
          className="mt-2 text-sm font-bold text-sky-700 hover:underline"
          data-testid="news-details"
        >
          عرض التفاصيل ←
        </button>
      )}
    </article>
  );
}

export function NewsPanel() {
  const { newsItems, newsUpdatedAt, fetchNews, closeNews } = useApp();
  const [refresh, setRefresh] = useState<RefreshState>('idle');
  const busy = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  const refreshNews = async () => {
    if (busy.current) return;
    busy.current = true;
    setRefresh('busy');
    let fetched = false;
    try {
      fetched = await fetchNews(true);
    } catch {
      fetched = false;
    }
    busy.current = false;
    setRefresh(fetched ? 'ok' : 'failed');
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setRefresh('idle'), REFRESH_SHOWN_MS);
  };

  return (
    <DialogFrame animated label="أخبار نورفكس لابز وعروضها" layer="z-30" boxClass="flex max-h-full flex-col overflow-hidden bg-white max-w-2xl rounded-2xl" closeOnBackdrop onClose={closeNews} testId="news-panel">
      <header className="flex items-start justify-between gap-3 border-b border-slate-200 p-5">
        <div>
          <h2 className="text-lg font-bold">📢 أخبار نورفكس لابز وعروضها</h2>
          <p className="mt-1 text-sm text-slate-500">كل جديد من الشركة: تحديثات التطبيقات، العروض والخصومات، والتطبيقات الجديدة.</p>
        </div>
        <CloseButton onClick={closeNews} />
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto bg-slate-50 p-5">
        {newsItems.length === 0 ? (
          <div className="flex flex-col items-center gap-2 py-10 text-center" data-testid="news-empty">
            <span className="text-4xl" aria-hidden>
              📭
            </span>
            <p className="font-bold text-slate-700">لا توجد أخبار حالياً</p>
            <p className="max-w-sm text-sm leading-7 text-slate-500">
              عد لاحقاً — كلما أصدرت نورفكس لابز تحديثاً أو عرضاً أو تطبيقاً جديداً سيظهر هنا مباشرة.
            </p>
          </div>
        ) : (
          <div className="flex flex-col gap-3">
            {newsUpdatedAt && (
              <p className="text-xs text-slate-500">
                نسخة الأخبار المحفوظة — آخر تحديث: <span dir="ltr">{newsUpdatedAt}</span>
              </p>
            )}
            {newsItems.map((item) => (
              <NewsCard key={item.id} item={item} />
            ))}
          </div>
        )}
      </div>
      <footer className="flex flex-col gap-3 border-t border-slate-200 p-4">
        {refresh === 'ok' && <p className="text-sm font-bold text-emerald-700" data-testid="news-refresh-state">{TEXT_NEWS_REFRESHED}</p>}
        {refresh === 'failed' && <p className="text-sm font-bold text-amber-700" data-testid="news-refresh-state">{TEXT_NEWS_REFRESH_FAILED}</p>}
        <div className="flex flex-wrap items-center justify-between gap-3">
          <p className="text-xs text-slate-500">تصل الأخبار تلقائياً عند فتح التطبيق، ويمكن تحديثها يدوياً هنا.</p>
          <div className="flex gap-2">
            <button
              type="button"
              onClick={refreshNews}
              disabled={refresh === 'busy'}
              data-testid="news-refresh"
              className="rounded-xl bg-slate-900 px-4 py-2 text-sm font-bold text-white hover:bg-slate-800 disabled:opacity-50"
            >
              {refresh === 'busy' ? 'جارٍ التحديث...' : '🔄 تحديث الأخبار'}
            </button>
            <button
              type="button"
              onClick={() => void openNewsLink(NEWS_PAGE_URL)}
              className="rounded-xl border border-slate-300 px-4 py-2 text-sm font-bold text-slate-700 hover:bg-slate-100"
            >
              🌐 صفحة الأخبار الكاملة
            </button>
          </div>
        </div>
      </footer>
    </DialogFrame>
  );
}
