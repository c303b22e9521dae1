// The reminders' two lists (inbox and archive), drawn a page at a time, and
// the customer shown on each card.
import { kept } from '../data/rules/indexes';
import type { NotificationInstance } from '../data/types';
import { notificationCustomer, type MessageContext } from './whatsapp';

/** Cards drawn at once in the inbox and the archive. */
export const INBOX_PAGE_SIZE = 50;

export interface NotificationLists {
  /** Status new, in the store's order. */
  inbox: NotificationInstance[];
  /** Status completed or cancelled, in the store's order. */
  archived: NotificationInstance[];
}

/** The inbox and the archive, in one pass (kept with the store's list). */
export function splitNotifications(instances: readonly NotificationInstance[]): NotificationLists {
  return kept(instances, 'inbox-and-archive', () => {
    const lists: NotificationLists = { inbox: [], archived: [] };
    for (const n of instances) {
      if (n.status === 'new') lists.inbox.push(n);
      else if (n.status === 'completed' || n.status === 'cancelled') lists.archived.push(n);
    }
    return lists;
  });
}

/** The name of the customer a reminder is about, or "---". */
export function notificationCustomerName(notification: NotificationInstance, context: MessageContext): string {
  return notificationCustomer(notification, context)?.name || '---';
}
