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
import { CustomersPage } from './customers/CustomersPage';
import { CommunicationsPage } from './communications/CommunicationsPage';
import { DashboardPage } from './dashboard/DashboardPage';
import { CustomerServicesPage } from './subscriptions/CustomerServicesPage';
import { ServiceCatalogPage } from './catalogue/ServiceCatalogPage';
import { TasksPage } from './tasks/TasksPage';
import { ReportsPage } from './reports/ReportsPage';
import { FinancePage } from './finance/FinancePage';
import { SettingsPage } from './settings/SettingsPage';
import type { NavGroup, ShellTab } from './shell/tabTypes';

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
