// The nine tabs of the main screen: label, icon, help page and the page each
// shows. It names every page, so it stands above them and hands itself to the shell.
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
} from 'lucide-react';
import { deferredPage } from './shell/helpers/deferredPage';
import type { NavGroup, ShellTab } from './shell/tabTypes';

// Each page's code comes apart from the start-up script (see deferredPage).
const dashboard = deferredPage(() => import('./dashboard/DashboardPage').then((m) => m.DashboardPage));
const customers = deferredPage(() => import('./customers/CustomersPage').then((m) => m.CustomersPage));
const subscriptions = deferredPage(() => import('./subscriptions/CustomerServicesPage').then((m) => m.CustomerServicesPage));
const catalogue = deferredPage(() => import('./catalogue/ServiceCatalogPage').then((m) => m.ServiceCatalogPage));
const tasks = deferredPage(() => import('./tasks/TasksPage').then((m) => m.TasksPage));
const finance = deferredPage(() => import('./finance/FinancePage').then((m) => m.FinancePage));
const communications = deferredPage(() => import('./communications/CommunicationsPage').then((m) => m.CommunicationsPage));
const reports = deferredPage(() => import('./reports/ReportsPage').then((m) => m.ReportsPage));
const settings = deferredPage(() => import('./settings/SettingsPage').then((m) => m.SettingsPage));
const DashboardPage = dashboard.Page;
const CustomersPage = customers.Page;
const CustomerServicesPage = subscriptions.Page;
const ServiceCatalogPage = catalogue.Page;
const TasksPage = tasks.Page;
const FinancePage = finance.Page;
const CommunicationsPage = communications.Page;
const ReportsPage = reports.Page;
const SettingsPage = settings.Page;

/** Fetches every page's code, the first page first; called once start-up is under way. */
export function preloadPages(): Promise<unknown> {
  return dashboard.preload().then(() => Promise.all([customers, subscriptions, catalogue, tasks, finance, communications, reports, settings].map((page) => page.preload())));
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

export const NAV_GROUPS: readonly NavGroup[] = [
  { title: 'المتابعة اليومية', tabs: ['dashboard', 'customers', 'tasks'] },
  { title: 'الخدمات والاشتراكات', tabs: ['services', 'customer-services'] },
  { title: 'المالية والتقارير', tabs: ['finance', 'communications', 'reports'] },
  { title: 'النظام', tabs: ['settings'] },
];
