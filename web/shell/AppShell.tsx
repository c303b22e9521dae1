// The root screen: loading → splash → login → main, the role-filtered
// navigation and the exit dialog that every window close request opens.
import { AnimatePresence, motion } from 'motion/react';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { countsBy } from '../data/rules/indexes';
import { event, isDesktopHost, type Unlisten } from '../data/host';
import { appStorage } from '../data/storage/appStorage';
import type { StorageAdapter } from '../data/storage/adapter';
import { useApp } from '../data/store/useApp';
import type { User } from '../data/types';
import { ExitConfirmDialog } from './ExitConfirmDialog';
import { Header } from './Header';
import { ListsLoading, LoadingScreen } from './LoadingScreen';
import { LoginScreen } from './login/LoginScreen';
import { installNumberInputGuards } from './numberInputGuards';
import { keepWindowAtOrigin } from './windowScroll';
import { OnboardingTour } from './panels/OnboardingTour';
import { AboutDialog } from './panels/AboutDialog';
import { NewsPanel } from './panels/NewsPanel';
import { ProductsPanel } from './panels/ProductsPanel';
import { scheduleProductsSync } from './panels/productsSync';
import { UpdateBanner } from './panels/UpdateBanner';
import { UpdateDialog } from './panels/UpdateDialog';
import { PageErrorBoundary } from './PageErrorBoundary';
import { canAccessTab, effectiveRole, type TabId } from './roles';
import { Sidebar } from './Sidebar';
import { SplashScreen } from './SplashScreen';
import type { NavGroup, ShellTab } from './tabTypes';

export type ShellScreen = 'loading' | 'splash' | 'login' | 'main';

export const CLOSE_REQUESTED_EVENT = 'app-close-requested';

/** The tabs a role may open, in table order; none for an unknown role. */
export function visibleTabsFor(tabs: readonly ShellTab[], role: string): ShellTab[] {
  return tabs.filter((tab) => canAccessTab(role, tab.id));
}

export interface AppShellProps {
  /** Every tab of the main screen, in order, and how the sidebar groups them. */
  tabs: readonly ShellTab[];
  navGroups: readonly NavGroup[];
  /** Where users and settings are read; the page's storage by default. */
  storage?: StorageAdapter;
}

export function AppShell({ tabs, navGroups, storage = appStorage }: AppShellProps) {
  const app = useApp();
  const { loading, opened, notificationInstances, appVersion, newsUnread, newsOpen, openNews, updateOpen } = app;

  const [screen, setScreen] = useState<ShellScreen>('loading');
  const [users, setUsers] = useState<User[]>([]);
  const [currentUser, setCurrentUser] = useState<User | null>(null);
  const [facilityName, setFacilityName] = useState('');
  const [activeTab, setActiveTab] = useState<TabId>('dashboard');
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [exitOpen, setExitOpen] = useState(false);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [onboardingOpen, setOnboardingOpen] = useState(false);
  const [productsOpen, setProductsOpen] = useState(false);
  const pageArea = useRef<HTMLElement>(null);

  const loadUsers = useCallback(async () => {
    setUsers(await storage.getAll('users'));
  }, [storage]);

  const loadFacilityName = useCallback(() => {
    storage
      .getSetting('company_name')
      .then((name) => setFacilityName(name ?? ''))
      .catch((failure) => console.warn('Failed to load company name:', failure));
  }, [storage]);

  // Start-up reads and the close-request subscription, alongside the store's own start-up.
  useEffect(() => {
    loadUsers().catch((failure) => console.warn('Failed to load users:', failure));
    loadFacilityName();

    if (!isDesktopHost()) return undefined;
    let disposed = false;
    let unlisten: Unlisten | undefined;
    event
      .listen(CLOSE_REQUESTED_EVENT, () => setExitOpen(true))
      .then(
        (stop) => {
          if (disposed) stop();
          else unlisten = stop;
        },
        () => {},
      );
    return () => {
      disposed = true;
      unlisten?.();
    };
  }, [storage, loadUsers, loadFacilityName]);

  useEffect(() => installNumberInputGuards(), []);
  useEffect(() => keepWindowAtOrigin(), []);

  // Once storage is open, and only the first time, the splash follows; the
  // lists load meanwhile, and a page waits for them only if it is opened first.
  useEffect(() => {
    if (opened && screen === 'loading') setScreen('splash');
  }, [opened, screen]);
  const [listsLoaded, setListsLoaded] = useState(false);
  useEffect(() => {
    if (!loading) setListsLoaded(true);
  }, [loading]);

  const role = currentUser ? effectiveRole(currentUser) : null;
  const visibleTabs = useMemo(() => (role === null ? [] : visibleTabsFor(tabs, role)), [tabs, role]);
  const shownTab = visibleTabs.find((tab) => tab.id === activeTab) ?? visibleTabs[0] ?? null;
  const shownTabId = shownTab?.id ?? null;

  // A tab opens at its top, not where the page before it was scrolled to.
  useLayoutEffect(() => {
    const area = pageArea.current;
    if (area) {
      area.scrollTop = 0;
      area.scrollLeft = 0;
    }
  }, [shownTabId]);

  // A tab the role may not open never stays active (after a login, or when a page asks for one).
  useEffect(() => {
    if (screen !== 'main' || role === null || canAccessTab(role, activeTab)) return;
    setActiveTab(visibleTabs[0]?.id ?? 'dashboard');
  }, [screen, role, activeTab, visibleTabs]);

  // After every login: the onboarding tour while it was never finished.
  useEffect(() => {
    if (screen !== 'main' || !currentUser) return undefined;
    let cancelled = false;
    storage
      .getSetting('onboarding_done')
      .then((done) => {
        if (!cancelled && !done) setOnboardingOpen(true);
      })
      .catch((failure) => console.warn('Failed to read onboarding flag:', failure));
    return () => {
      cancelled = true;
    };
  }, [screen, currentUser, storage]);

  // Each time the main screen opens, the stored product list is refreshed quietly.
  useEffect(() => (screen === 'main' ? scheduleProductsSync() : undefined), [screen]);

  const login = (user: User) => {
    setCurrentUser(user);
    setScreen('main');
  };

  const logout = () => {
    setCurrentUser(null);
    setActiveTab('dashboard');
    setDrawerOpen(false);
    // The login screen waits for the users as stored now: a stale list would still show an owner
    // who has just chosen a first PIN as having none and ask for one again.
    loadUsers()
      .catch(() => {})
      .finally(() => setScreen('login'));
  };

  const selectTab = (tab: TabId) => {
    setActiveTab(tab);
    setDrawerOpen(false);
  };

  // Counted once per list, not on every redraw of the shell.
  const newNotifications = countsBy(notificationInstances, 'status').get('new') ?? 0;

  const sidebarProps = {
    visibleTabs,
    navGroups,
    shownTabId: shownTab?.id ?? null,
    badges: { communications: newNotifications },
    newsUnread,
    appVersion,
    onSelectTab: selectTab,
    onOpenNews: () => {
      setDrawerOpen(false);
      openNews();
    },
    onOpenProducts: () => {
      setDrawerOpen(false);
      setProductsOpen(true);
    },
    onOpenAbout: () => {
      setDrawerOpen(false);
      setAboutOpen(true);
    },
  };

  return (
    // Dark under the start-up and login screens, so no light frame shows while they are drawn.
    <div className={`min-h-screen text-slate-800 ${screen === 'main' ? 'bg-slate-100' : 'bg-slate-950'}`} dir="rtl">
      {screen === 'loading' && <LoadingScreen />}
      {screen === 'splash' && <SplashScreen facilityName={facilityName} onDone={() => setScreen('login')} />}
      {screen === 'login' && <LoginScreen users={users} onLogin={login} storage={storage} />}

      {screen === 'main' && currentUser && (
        // Positioned, so nothing inside it (a visually hidden input among them) can reach past the window.
        <div data-screen="main" className="relative flex h-screen overflow-hidden">
          <aside className="hidden shrink-0 lg:block print:hidden">
            <Sidebar variant="sidebar" {...sidebarProps} />
          </aside>
          <AnimatePresence>
            {drawerOpen && (
              <div className="fixed inset-0 z-20 lg:hidden">
                <motion.div
                  className="absolute inset-0 bg-slate-950/50"
                  initial={{ opacity: 0 }}
                  animate={{ opacity: 1 }}
                  exit={{ opacity: 0 }}
                  onClick={() => setDrawerOpen(false)}
                />
                <motion.div
                  className="absolute inset-y-0 right-0"
                  initial={{ x: '100%' }}
                  animate={{ x: 0 }}
                  exit={{ x: '100%' }}
                  transition={{ type: 'tween', duration: 0.2 }}
                >
                  <Sidebar variant="drawer" {...sidebarProps} onClose={() => setDrawerOpen(false)} />
                </motion.div>
              </div>
            )}
          </AnimatePresence>
          <div className="flex min-w-0 flex-1 flex-col">
            <UpdateBanner />
            <Header
              pageLabel={shownTab?.label ?? null}
              currentUser={currentUser}
              newNotifications={newNotifications}
              onOpenMenu={() => setDrawerOpen(true)}
              onShowNotifications={() => selectTab('communications')}
              onLogout={logout}
            />
            <main ref={pageArea} className="flex-1 overflow-y-auto p-4 md:p-6" data-testid="page-area">
              {shownTab && role !== null && canAccessTab(role, shownTab.id) && (
                // A new key per tab: the old page goes at once and the new one fades in over
                // it, so no click waits for a leaving page.
                <div key={shownTab.id} data-page={shownTab.id} className="page-enter">
                  <PageErrorBoundary>
                    {!listsLoaded ? (
                      <ListsLoading />
                    ) : shownTab.render({
                      currentUser,
                      setActiveTab: selectTab,
                      onOpenProducts: () => setProductsOpen(true),
                      onOpenOnboarding: () => setOnboardingOpen(true),
                      onDataReplaced: () => {
                        logout();
                        loadFacilityName();
                      },
                    })}
                  </PageErrorBoundary>
                </div>
              )}
            </main>
          </div>
        </div>
      )}

      {newsOpen && <NewsPanel />}
      {updateOpen && <UpdateDialog />}
      {aboutOpen && <AboutDialog appVersion={appVersion} onClose={() => setAboutOpen(false)} />}
      <OnboardingTour open={onboardingOpen} onClose={() => setOnboardingOpen(false)} storage={storage} />
      {productsOpen && <ProductsPanel onClose={() => setProductsOpen(false)} />}
      {exitOpen && <ExitConfirmDialog allowBackup={screen === 'main' && currentUser !== null} onClose={() => setExitOpen(false)} />}
    </div>
  );
}
