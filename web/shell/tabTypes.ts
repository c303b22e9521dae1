// What the shell knows of a tab: the table itself names every page and lives
// above them, in the page's root.
import type { LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import type { User } from '../data/types';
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

export interface NavGroup {
  title: string;
  tabs: readonly TabId[];
}
