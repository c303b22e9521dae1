// The navigation: grouped tabs, the maker's group, the storage status and the
// foot. Drawn as a fixed sidebar on wide windows and inside the drawer on narrow ones.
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

/** An entry of the maker's group: opens a dialog rather than a tab. */
function MakerLink(props: { icon: LucideIcon; label: string; onClick: () => void; children?: ReactNode }) {
  const Icon = props.icon;
  return (
    <li>
      <button
        type="button"
        onClick={props.onClick}
        className="flex w-full items-center gap-3 rounded-xl px-3 py-2 text-right text-sm hover:bg-white/10"
      >
        <Icon className="h-5 w-5 shrink-0" aria-hidden />
        <span className="flex-1">{props.label}</span>
        {props.children}
      </button>
    </li>
  );
}

export function Sidebar(props: SidebarProps) {
  const { variant, visibleTabs, shownTabId, badges, newsUnread, appVersion } = props;
  const isDrawer = variant === 'drawer';
  const byId = new Map(visibleTabs.map((tab) => [tab.id, tab]));

  return (
    <nav
      data-testid={isDrawer ? 'nav-drawer' : 'nav-sidebar'}
      className="flex h-full w-72 flex-col bg-slate-900 text-slate-200"
    >
      <div className="flex shrink-0 items-center gap-3 border-b border-white/10 px-5 py-4">
        <img src={PRODUCT_LOGO_URL} alt="" className="h-11 w-11" draggable={false} />
        <div className="min-w-0 flex-1">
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
      <div className="min-h-0 flex-1 space-y-4 overflow-y-auto p-4">
        {props.navGroups.map((group) => {
          const tabs = group.tabs.map((id) => byId.get(id)).filter((tab): tab is ShellTab => tab !== undefined);
          if (tabs.length === 0) return null;
          return (
            <div key={group.title} data-nav-group={group.title}>
              <div className="mb-1.5 px-2 text-xs font-bold text-slate-400">{group.title}</div>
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
                        onClick={() => props.onSelectTab(tab.id)}
                        className={`flex w-full items-center gap-3 rounded-xl px-3 py-2 text-right text-sm transition ${
                          active ? 'bg-amber-400 font-bold text-slate-900' : 'hover:bg-white/10'
                        }`}
                      >
                        <Icon className="h-5 w-5 shrink-0" aria-hidden />
                        <span className="flex-1">{tab.label}</span>
                        {badge > 0 && (
                          <span data-testid="tab-badge" className="rounded-full bg-red-500 px-2 py-0.5 text-xs font-bold text-white">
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
          <div className="mb-1.5 px-2 text-xs font-bold text-slate-400">من نورفكس لابز</div>
          <ul className="space-y-1">
            <MakerLink icon={Newspaper} label="الأخبار والعروض" onClick={props.onOpenNews}>
              {newsUnread && (
                <span data-testid="news-dot" className="relative flex h-2.5 w-2.5">
                  <span className="absolute inline-flex h-full w-full animate-ping rounded-full bg-red-400 opacity-75" />
                  <span className="relative inline-flex h-2.5 w-2.5 rounded-full bg-red-500" />
                </span>
              )}
            </MakerLink>
            <MakerLink icon={Boxes} label="منتجات نورفكس لابز" onClick={props.onOpenProducts} />
          </ul>
        </div>

        <div className="rounded-xl border border-white/10 bg-white/5 p-3 text-xs">
          <div className="flex items-center gap-2 font-bold text-slate-200">
            <Database className="h-4 w-4" aria-hidden />
            <span>تخزين محلي (SQLite)</span>
            <span className="mr-auto h-2 w-2 rounded-full bg-emerald-400" aria-hidden />
          </div>
          <div className="mt-1 text-slate-400">الوضع الحالي: متصل وبدون إنترنت</div>
        </div>
      </div>

      <div className="shrink-0 border-t border-white/10 px-4 py-3 text-xs text-slate-400">
        <button
          type="button"
          onClick={props.onOpenAbout}
          className="mb-2 flex items-center gap-2 text-slate-300 hover:text-amber-300"
        >
          <Info className="h-4 w-4" aria-hidden />
          حول التطبيق
        </button>
        {!isDrawer && (
          <>
            <div dir="ltr" className="text-right font-latin">
              Local-First Offline • v{appVersion}
            </div>
            <div className="mt-1">{MAKER_NOTICE}</div>
          </>
        )}
      </div>
    </nav>
  );
}
