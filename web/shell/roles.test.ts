import { describe, expect, it } from 'vitest';
import { ALL_TAB_IDS, ROLE_LABELS, ROLE_TABS, canAccessTab, effectiveRole, roleLabel } from './roles';

const ALLOWED: Record<string, readonly string[]> = {
  owner: ALL_TAB_IDS,
  manager: ['dashboard', 'customers', 'customer-services', 'services', 'tasks', 'finance', 'communications', 'reports'],
  reception: ['dashboard', 'customers', 'customer-services', 'services', 'tasks', 'communications'],
};

describe('ROLE_TABS and canAccessTab', () => {
  it('lists the nine tabs in sidebar table order', () => {
    expect(ALL_TAB_IDS).toEqual([
      'dashboard', 'customers', 'customer-services', 'services', 'tasks', 'finance', 'communications', 'reports', 'settings',
    ]);
  });

  it.each(Object.entries(ALLOWED))('%s may open exactly its tabs', (role, tabs) => {
    expect(ROLE_TABS[role as keyof typeof ROLE_TABS]).toEqual(tabs);
    for (const tab of ALL_TAB_IDS) expect(canAccessTab(role, tab), `${role} → ${tab}`).toBe(tabs.includes(tab));
  });

  it.each(['', 'Owner', 'admin', 'RECEPTION', '__proto__', 'constructor', 'toString', null, undefined, 7])(
    'role %j opens no tab',
    (role) => {
      for (const tab of ALL_TAB_IDS) expect(canAccessTab(role, tab)).toBe(false);
    },
  );

  it('an unknown tab id is open to no role', () => {
    for (const role of Object.keys(ALLOWED)) {
      for (const tab of ['', 'Settings', 'audit', 'length', '0']) expect(canAccessTab(role, tab)).toBe(false);
    }
  });
});

describe('role labels and the effective role', () => {
  it('labels the three roles and nothing else', () => {
    expect(ROLE_LABELS).toEqual({ owner: 'مالك / مسؤول كامل', manager: 'مدير', reception: 'موظف استقبال' });
    expect(roleLabel('auditor')).toBeUndefined();
    expect(roleLabel('constructor')).toBeUndefined();
  });

  it.each([
    [{ role: 'owner' }, 'owner'],
    [{ role: 'manager' }, 'manager'],
    [{ role: '' }, 'reception'],
    [{ role: null }, 'reception'],
    [{}, 'reception'],
    [{ role: 'auditor' }, 'auditor'],
  ])('user %j acts as %s', (user, role) => {
    expect(effectiveRole(user as never)).toBe(role);
  });

  it('a user without a role sees the six reception tabs', () => {
    const role = effectiveRole({});
    expect(ALL_TAB_IDS.filter((tab) => canAccessTab(role, tab))).toEqual(ALLOWED.reception);
    expect(roleLabel(role)).toBe('موظف استقبال');
  });
});
