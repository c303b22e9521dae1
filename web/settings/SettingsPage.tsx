// The owner's page for keeping the system: company profile, users and PINs,
// currencies, maintenance, updates and, in the desktop program, the data
// folders and the archive of database copies.
import { useCallback, useEffect, useState } from 'react';
import { invoke, isDesktopHost } from '../data/host';
import type { StorageAdapter } from '../data/storage/adapter';
import { appStorage } from '../data/storage/appStorage';
import type { User } from '../data/types';
import { PageHeading } from '../kit';
import { HelpButton } from '../shell/helpers/HelpButton';
import { CompanyProfileCard, PROFILE_KEYS, type CompanyProfile } from './CompanyProfileCard';
import { CurrenciesCard } from './CurrenciesCard';
import { DataEnvironmentCard, type AppInfo, type BackupEntry } from './DataEnvironmentCard';
import { MaintenanceCard } from './MaintenanceCard';
import { UpdatesCard } from './UpdatesCard';
import { UsersCard } from './UsersCard';
import { DEFAULT_AUTO_BACKUPS } from './settingsRules';

export interface SettingsPageProps {
  onOpenOnboarding?: (() => void) | undefined;
  /** After a database restore or a JSON import: the shell reads users and settings again and returns to login. */
  onDataReplaced?: (() => void) | undefined;
  /** Where users and settings are read and written; the page's storage by default. */
  storage?: StorageAdapter;
}

const EMPTY_PROFILE: CompanyProfile = { company_name: '', company_address: '', company_phone: '' };

export function SettingsPage({ onOpenOnboarding, onDataReplaced = () => {}, storage = appStorage }: SettingsPageProps) {
  const [profile, setProfile] = useState<CompanyProfile>(EMPTY_PROFILE);
  const [users, setUsers] = useState<User[]>([]);
  const [appInfo, setAppInfo] = useState<AppInfo | null>(null);
  const [retention, setRetention] = useState(String(DEFAULT_AUTO_BACKUPS));
  const [backups, setBackups] = useState<BackupEntry[]>([]);
  const [listing, setListing] = useState(false);

  const reloadUsers = useCallback(async () => {
    const read = await storage.getAll('users');
    setUsers(read);
    return read;
  }, [storage]);

  const listBackups = useCallback(async () => {
    if (!isDesktopHost()) return;
    setListing(true);
    try {
      setBackups(await invoke<BackupEntry[]>('list_backups'));
    } catch (failure) {
      console.warn('Failed to list backups:', failure);
    } finally {
      setListing(false);
    }
  }, []);

  useEffect(() => {
    let cancelled = false;
    (async () => {
      try {
        const values: string[] = [];
        for (const key of PROFILE_KEYS) values.push((await storage.getSetting(key)) ?? '');
        if (!cancelled) setProfile({ company_name: values[0] ?? '', company_address: values[1] ?? '', company_phone: values[2] ?? '' });
      } catch (failure) {
        console.warn('Failed to load company settings:', failure);
      }
      try {
        const read = await storage.getAll('users');
        if (!cancelled) setUsers(read);
      } catch (failure) {
        console.warn('Failed to load users:', failure);
      }
      if (!isDesktopHost()) return;
      try {
        const info = await invoke<AppInfo>('get_app_info');
        if (!cancelled) setAppInfo(info);
      } catch (failure) {
        console.warn('Failed to read application information:', failure);
      }
      try {
        const count = await storage.getSetting('auto_backup_count');
        if (!cancelled && count) setRetention(count);
      } catch (failure) {
        console.warn('Failed to read the automatic copy count:', failure);
      }
      if (!cancelled) await listBackups();
    })();
    return () => {
      cancelled = true;
    };
  }, [storage, listBackups]);

  return (
    <section data-testid="settings-page" className="mx-auto flex max-w-7xl flex-col gap-5">
      <PageHeading
        title="إعدادات النظام والأمان"
        subtitle="الملف التعريفي للشركة، المستخدمون والصلاحيات، العملات وأسعار الصرف، والنسخ الاحتياطية."
        help={<HelpButton page="09.html" sectionLabel="الإعدادات والأمان" />}
      />

      <div className="grid grid-cols-1 gap-5 md:grid-cols-2 xl:grid-cols-3">
        <CompanyProfileCard storage={storage} profile={profile} onChange={setProfile} onOpenOnboarding={onOpenOnboarding} />
        <UsersCard storage={storage} users={users} reloadUsers={reloadUsers} />
        <MaintenanceCard onDataReplaced={onDataReplaced} />
      </div>

      <UpdatesCard />
      <CurrenciesCard />

      {appInfo && (
        <DataEnvironmentCard
          storage={storage}
          info={appInfo}
          retention={retention}
          onRetentionChange={setRetention}
          backups={backups}
          listing={listing}
          onList={listBackups}
          onDataReplaced={onDataReplaced}
        />
      )}
    </section>
  );
}
