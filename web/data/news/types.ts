// Shapes of the maker's news feed and of an update offer, as the page keeps them.
import type { HostUpdate } from '../host';
import type { NewsTag } from '../types';

export interface NewsItem {
  id: string;
  /** Empty when the feed gives none. */
  date: string;
  tag: NewsTag;
  /** Never empty. */
  title: string;
  /** Empty when the feed gives none. */
  body: string;
  link?: string;
}

export interface NewsFeed {
  version: number;
  /** Empty when the feed gives none. */
  updated_at: string;
  items: NewsItem[];
}

export interface UpdateInfo {
  /** The offered version. */
  version: string;
  /** The running version, as the update facility reports it. */
  current: string;
  /** Release notes; empty when none. */
  notes: string;
  /** Release date text; empty when none. */
  date: string;
}

export type UpdateCheckResult =
  | { kind: 'available'; info: UpdateInfo; raw: HostUpdate }
  | { kind: 'up-to-date' }
  | { kind: 'failed'; reason: string };

export type UpdateCheckOutcome = 'available' | 'up-to-date' | 'skipped' | 'failed';

/** Bytes downloaded so far, and the total when the server announced it. */
export type UpdateProgress = (downloaded: number, total: number | undefined) => void;
