// The role model of the interface: which tabs each role may open and its label.
// Every page is reached through the shell, and the shell asks `canAccessTab`
// each time it decides what to show.
import type { User, UserRole } from '../data/types';

/** The nine tab ids, in sidebar table order. */
export const ALL_TAB_IDS = [
  'dashboard',
  'customers',
  'customer-services',
  'services',
  'tasks',
  'finance',
  'communications',
  'reports',
  'settings',
] as const;

export type TabId = (typeof ALL_TAB_IDS)[number];

export const ROLE_TABS: Readonly<Record<UserRole, readonly TabId[]>> = {
  owner: ALL_TAB_IDS,
  manager: ALL_TAB_IDS.filter((tab) => tab !== 'settings'),
  reception: ['dashboard', 'customers', 'customer-services', 'services', 'tasks', 'communications'],
};

export const ROLE_LABELS: Readonly<Record<UserRole, string>> = {
  owner: 'مالك / مسؤول كامل',
  manager: 'مدير',
  reception: 'موظف استقبال',
};

function isRoleId(role: unknown): role is UserRole {
  return typeof role === 'string' && Object.prototype.hasOwnProperty.call(ROLE_TABS, role);
}

/** True when the role may open the tab; a role that is none of the three may open nothing. */
export function canAccessTab(role: unknown, tab: unknown): boolean {
  if (!isRoleId(role)) return false;
  return (ROLE_TABS[role] as readonly unknown[]).includes(tab);
}

/** The role a user acts under: its own, or reception when empty or missing. Unknown ids stay as they are. */
export function effectiveRole(user: Pick<User, 'role'> | null | undefined): string {
  const role = user?.role;
  return typeof role === 'string' && role !== '' ? role : 'reception';
}

/** The label of a role id, or undefined when it is none of the three. */
export function roleLabel(role: unknown): string | undefined {
  return isRoleId(role) ? ROLE_LABELS[role] : undefined;
}
