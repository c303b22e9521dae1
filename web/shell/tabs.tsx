// The nine tabs of the main screen: label, icon, help page and the page each
// shows.
import {
  BellRing,
  FileSignature,
  FileText,
  LayoutDashboard,
  Layers,
  ListTodo,
  Settings,
  Users,
  Wallet,
  type LucideIcon,
} from 'lucide-react';
import type { ReactNode } from 'react';
import type { User } from '../data/types';
import { CustomersPage } from '../customers/CustomersPage';
import { CommunicationsPage } from '../finance/communications/CommunicationsPage';
import { DashboardPage } from '../finance/dashboard/DashboardPage';
import { CustomerServicesPage } from '../catalogue/CustomerServicesPage';
import { ServiceCatalogPage } from '../catalogue/ServiceCatalogPage';
import { TasksPage } from '../catalogue/TasksPage';
import { ReportsPage } from '../finance/reports/ReportsPage';
import { FinancePage } from '../finance/FinancePage';
import { SettingsPage } from '../settings/SettingsPage';
import type { TabId } from './roles';

/** What the shell hands to the page it shows. */
export interface TabPageContext {
  currentUser: User;
  setActiveTab: (tab: TabId) => void;
  onOpenProducts: () => void;
  onOpenOnboarding: () => void;
  /** The database was replaced under the page: read users and settings again and log in anew. */
  onDataReplaced: () => void;
}

export interface ShellTab {
  id: TabId;
  label: string;
  icon: LucideIcon;
  /** The tab's help page. */
  helpPage: string;
  render: (context: TabPageContext) => ReactNode;
}

export const SHELL_TABS: readonly ShellTab[] = [
  {
    id: 'dashboard',
    label: 'لوحة القيادة',
    icon: LayoutDashboard,
    helpPage: '01.html',
    render: ({ setActiveTab, onOpenProducts }) => <DashboardPage setActiveTab={setActiveTab} onOpenProducts={onOpenProducts} />,
  },
  { id: 'customers', label: 'دليل وسجل العملاء', icon: Users, helpPage: '02.html', render: ({ currentUser }) => <CustomersPage currentUser={currentUser} /> },
  {
    id: 'customer-services',
    label: 'اشتراكات وعقود العملاء',
    icon: FileSignature,
    helpPage: '05.html',
    render: () => <CustomerServicesPage />,
  },
  { id: 'services', label: 'كتالوج تعريف الخدمات', icon: Layers, helpPage: '04.html', render: () => <ServiceCatalogPage /> },
  { id: 'tasks', label: 'المهام ومراحل التنفيذ', icon: ListTodo, helpPage: '03.html', render: () => <TasksPage /> },
  {
    id: 'finance',
    label: 'الحركات المالية علينا ولنا',
    icon: Wallet,
    helpPage: '06.html',
    render: () => <FinancePage />,
  },
  {
    id: 'communications',
    label: 'التنبيهات وقوالب واتساب',
    icon: BellRing,
    helpPage: '07.html',
    render: () => <CommunicationsPage />,
  },
  {
    id: 'reports',
    label: 'التقارير الموثقة وكشوف الحساب',
    icon: FileText,
    helpPage: '08.html',
    render: () => <ReportsPage />,
  },
  { id: 'settings', label: 'الإعدادات والأمان', icon: Settings, helpPage: '09.html', render: (ctx) => <SettingsPage onOpenOnboarding={ctx.onOpenOnboarding} onDataReplaced={ctx.onDataReplaced} /> },
];

export interface NavGroup {
  title: string;
  tabs: readonly TabId[];
}

export const NAV_GROUPS: readonly NavGroup[] = [
  { title: 'المتابعة اليومية', tabs: ['dashboard', 'customers', 'tasks'] },
  { title: 'الخدمات والاشتراكات', tabs: ['services', 'customer-services'] },
  { title: 'المالية والتقارير', tabs: ['finance', 'communications', 'reports'] },
  { title: 'النظام', tabs: ['settings'] },
];
