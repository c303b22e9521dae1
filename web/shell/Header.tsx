// The bar above the page: menu (narrow windows), page label, pending-debt
// counter, help, who is working and logout.
import { BellRing, LogOut, Menu } from 'lucide-react';
import type { User } from '../data/types';
import { APP_SHORT_NAME } from './branding';
import { openHelpIndex } from './helpers/external';
import { effectiveRole, roleLabel } from './roles';

export interface HeaderProps {
  pageLabel: string | null;
  currentUser: User;
  newNotifications: number;
  onOpenMenu: () => void;
  onShowNotifications: () => void;
  onLogout: () => void;
}

export function Header({ pageLabel, currentUser, newNotifications, onOpenMenu, onShowNotifications, onLogout }: HeaderProps) {
  return (
    <header className="flex items-center gap-3 border-b border-slate-200 bg-white px-4 py-3 print:hidden">
      <button
        type="button"
        onClick={onOpenMenu}
        aria-label="فتح القائمة"
        data-testid="menu-button"
        className="rounded-lg p-2 text-slate-600 hover:bg-slate-100 lg:hidden"
      >
        <Menu className="h-5 w-5" aria-hidden />
      </button>
      <h2 data-testid="header-page-label" className="hidden text-lg font-black text-slate-800 md:block">
        {pageLabel ?? APP_SHORT_NAME}
      </h2>
      <div className="mr-auto flex items-center gap-3">
        {newNotifications > 0 && (
          <button
            type="button"
            onClick={onShowNotifications}
            data-testid="header-notifications"
            className="flex items-center gap-2 rounded-full bg-red-50 px-3 py-1.5 text-sm font-bold text-red-700 hover:bg-red-100"
          >
            <BellRing className="h-4 w-4" aria-hidden />
            {newNotifications} تنبيهات ديون معلقة
          </button>
        )}
        <button
          type="button"
          onClick={() => void openHelpIndex()}
          title="المساعدة — دليل مستخدم زلفورا"
          aria-label="المساعدة — دليل مستخدم زلفورا"
          className="flex h-9 w-9 items-center justify-center rounded-full border border-slate-300 bg-white font-bold text-slate-600 hover:border-amber-400 hover:bg-amber-400 hover:text-slate-900"
        >
          ؟
        </button>
        <div className="text-start leading-tight" data-testid="header-user">
          <div className="text-sm font-bold text-slate-800">مشغّل كـ: {currentUser.name}</div>
          <div className="text-xs text-slate-500" data-testid="header-role">
            {roleLabel(effectiveRole(currentUser)) ?? ''}
          </div>
        </div>
        <button
          type="button"
          onClick={onLogout}
          title="تسجيل الخروج (تبديل المستخدم)"
          aria-label="تسجيل الخروج (تبديل المستخدم)"
          data-testid="logout-button"
          className="rounded-lg p-2 text-slate-500 hover:bg-red-50 hover:text-red-600"
        >
          {/* The arrow points out of the page, to the left in a right-to-left bar. */}
          <LogOut className="h-5 w-5 rtl:-scale-x-100" aria-hidden />
        </button>
      </div>
    </header>
  );
}
