// The navigation: grouped tabs, the maker's group, the storage status and the
// foot. Drawn as a fixed sidebar on wide windows, narrowed to its icons on
// windows under 1280 px (the page keeps the width it needs), and inside the
// drawer on narrow ones.
import { Boxes, Database, Info, Newspaper, X, type LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import { APP_TAGLINE, APP_TITLE, APP_TITLE_LATIN, MAKER_NOTICE, PRODUCT_LOGO_URL } from './branding';
import type { TabId } from './roles';
import type { NavGroup, ShellTab } from './tabTypes';

export interface SidebarProps {
  variant: 'sidebar' | 'drawer';
  visibleTabs: readonly ShellTab[];
  navGroups: readonly NavGroup[];
  shownTabId: TabId | null;
  badges: Partial<Record<TabId, number>>;
  newsUnread: boolean;
  appVersion: string;
  onSelectTab: (tab: TabId) => void;
  onOpenNews: () => void;
  onOpenProducts: () => void;
  onOpenAbout: () => void;
  onClose?: () => void;
}

/** Classes that differ between the full sidebar (wide windows, the drawer) and its icons alone. */
function looks(compact: boolean) {
  return {
    // Texts that only the full width shows; the narrow sidebar names its entries in their titles.
    wideOnly: compact ? 'hidden xl:block' : '',
    wideOnlyInline: compact ? 'hidden xl:inline' : '',
    entry: compact ? 'justify-center xl:justify-start' : '',
  };
}

/** An entry of the maker's group: opens a dialog rather than a tab. */
function MakerLink(props: { icon: LucideIcon; label: string; compact: boolean; onClick: () => void; children?: ReactNode }) {
  const Icon = props.icon;
  const look = looks(props.compact);
  return (
    <li>
      <button
        type="button"
        onClick={props.onClick}
        title={props.label}
        aria-label={props.label}
        className={`relative flex w-full items-center gap-3 rounded-xl px-3 py-2 text-right text-sm hover:bg-white/10 ${look.entry}`}
      >
        <Icon className="h-5 w-5 shrink-0" aria-hidden />
        <span className={`flex-1 ${look.wideOnlyInline}`}>{props.label}</span>
        {props.children}
      </button>
    </li>
  );
}

export function Sidebar(props: SidebarProps) {
  const { variant, visibleTabs, shownTabId, badges, newsUnread, appVersion } = props;
  const isDrawer = variant === 'drawer';
  const compact = !isDrawer;
  const look = looks(compact);
  const byId = new Map(visibleTabs.map((tab) => [tab.id, tab]));

  return (
    <nav
      data-testid={isDrawer ? 'nav-drawer' : 'nav-sidebar'}
      className={`flex h-full flex-col bg-slate-900 text-slate-200 ${compact ? 'w-[76px] xl:w-72' : 'w-72'}`}
    >
      <div className={`flex shrink-0 items-center gap-3 border-b border-white/10 py-4 ${compact ? 'justify-center px-2 xl:justify-start xl:px-5' : 'px-5'}`}>
        <img src={PRODUCT_LOGO_URL} alt="" title={APP_TITLE} className="h-11 w-11" draggable={false} />
        <div className={`min-w-0 flex-1 ${look.wideOnly}`}>
          <div className="text-lg font-black text-white">{APP_TITLE}</div>
          {!isDrawer && (
            <div dir="ltr" className="text-right font-latin text-xs tracking-widest text-slate-400">
              {APP_TITLE_LATIN}
            </div>
          )}
          <div className="text-xs text-slate-400">{APP_TAGLINE}</div>
        </div>
        {isDrawer && (
          <button type="button" onClick={props.onClose} aria-label="إغلاق القائمة" className="rounded-lg p-1.5 hover:bg-white/10">
            <X className="h-5 w-5" aria-hidden />
          </button>
        )}
      </div>

      {/* Only the list scrolls: the title and the foot stay in view on short windows. */}
      <div className={`min-h-0 flex-1 space-y-4 overflow-y-auto ${compact ? 'px-2 py-4 xl:p-4' : 'p-4'}`}>
        {props.navGroups.map((group) => {
          const tabs = group.tabs.map((id) => byId.get(id)).filter((tab): tab is ShellTab => tab !== undefined);
          if (tabs.length === 0) return null;
          return (
            <div key={group.title} data-nav-group={group.title}>
              <div className={`mb-1.5 px-2 text-xs font-bold text-slate-400 ${look.wideOnly}`}>{group.title}</div>
              {compact && <div className="mx-2 mb-1.5 border-t border-white/10 xl:hidden" aria-hidden />}
              <ul className="space-y-1">
                {tabs.map((tab) => {
                  const Icon = tab.icon;
                  const active = tab.id === shownTabId;
                  const badge = badges[tab.id] ?? 0;
                  return (
                    <li key={tab.id}>
                      <button
                        type="button"
                        data-tab-id={tab.id}
                        aria-current={active ? 'page' : undefined}
                        title={tab.label}
                        aria-label={tab.label}
                        onClick={() => props.onSelectTab(tab.id)}
                        className={`relative flex w-full items-center gap-3 rounded-xl px-3 py-2 text-right text-sm transition ${look.entry} ${
                          active ? 'bg-amber-400 font-bold text-slate-900' : 'hover:bg-white/10'
                        }`}
                      >
                        <Icon className="h-5 w-5 shrink-0" aria-hidden />
                        <span className={`flex-1 ${look.wideOnlyInline}`}>{tab.label}</span>
                        {badge > 0 && (
                          <span
                            data-testid="tab-badge"
                            className={`rounded-full bg-red-500 px-2 py-0.5 text-xs font-bold text-white ${
                              compact ? 'absolute -top-1 left-1 px-1.5 xl:static xl:px-2' : ''
                            }`}
                          >
                            {badge}
                          </span>
                        )}
                      </button>
                    </li>
                  );
                })}
              </ul>
            </div>
          );
        })}

        <div data-nav-group="من نورفكس لابز">
          <div className={`mb-1.5 px-2 text-xs font-bold text-slate-400 ${look.wideOnly}`}>من نورفكس لابز</div>
          {compact && <div className="mx-2 mb-1.5 border-t border-white/10 xl:hidden" aria-hidden />}
          <ul className="space-y-1">
            <MakerLink icon={Newspaper} label="الأخبار والعروض" compact={compact} onClick={props.onOpenNews}>
              {newsUnread && (
                <span
                  data-testid="news-dot"
                  className={`flex h-2.5 w-2.5 ${compact ? 'absolute left-3 top-1.5 xl:relative xl:left-auto xl:top-auto' : 'relative'}`}
                >
                  <span className="absolute inline-flex h-full w-full animate-ping rounded-full bg-red-400 opacity-75" />
                  <span className="relative inline-flex h-2.5 w-2.5 rounded-full bg-red-500" />
                </span>
              )}
            </MakerLink>
            <MakerLink icon={Boxes} label="منتجات نورفكس لابز" compact={compact} onClick={props.onOpenProducts} />
          </ul>
        </div>

        <div
          className={`rounded-xl border border-white/10 bg-white/5 p-3 text-xs ${compact ? 'flex justify-center xl:block' : ''}`}
          title="تخزين محلي (SQLite) — الوضع الحالي: متصل وبدون إنترنت"
        >
          <div className="flex items-center gap-2 font-bold text-slate-200">
            <Database className="h-4 w-4" aria-hidden />
            <span className={look.wideOnlyInline}>تخزين محلي (SQLite)</span>
            <span className={`h-2 w-2 rounded-full bg-emerald-400 ${compact ? 'xl:mr-auto' : 'mr-auto'}`} aria-hidden />
          </div>
          <div className={`mt-1 text-slate-400 ${look.wideOnly}`}>الوضع الحالي: متصل وبدون إنترنت</div>
        </div>
      </div>

      <div className={`shrink-0 border-t border-white/10 py-3 text-xs text-slate-400 ${compact ? 'px-2 xl:px-4' : 'px-4'}`}>
        <button
          type="button"
          onClick={props.onOpenAbout}
          title="حول التطبيق"
          aria-label="حول التطبيق"
          className={`flex items-center gap-2 text-slate-300 hover:text-amber-300 ${compact ? 'mx-auto xl:mx-0 xl:mb-2' : 'mb-2'}`}
        >
          <Info className="h-4 w-4" aria-hidden />
          <span className={look.wideOnlyInline}>حول التطبيق</span>
        </button>
        {!isDrawer && (
          <div className={look.wideOnly}>
            <div dir="ltr" className="text-right font-latin">
              Local-First Offline • v{appVersion}
            </div>
            <div className="mt-1">{MAKER_NOTICE}</div>
          </div>
        )}
      </div>
    </nav>
  );
}
