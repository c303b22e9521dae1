// The rows a WhatsApp message writes: its log entry and, for a reminder, the
// reminder's new status, saved together.
import type { EntityChange } from '../data/store/appContext';
import type { CommunicationLog, NotificationInstance } from '../data/types';
import { AUDIT_RESENT, AUDIT_SENT_LOG, AUDIT_SENT_STATUS, resendNote } from './texts';

export function sentMessageChanges(
  notification: Pick<NotificationInstance, 'id'>,
  customerId: string,
  message: string,
  now: Date = new Date(),
): EntityChange[] {
  const stamp = now.toISOString();
  const log: CommunicationLog = {
    id: `commlog-${now.getTime()}`,
    customerId,
    notificationId: notification.id,
    channel: 'whatsapp',
    direction: 'outbound',
    message,
    communicationDate: stamp,
    result: 'sent',
    createdAt: stamp,
  };
  return [
    { kind: 'create', collection: 'communicationLogs', record: { ...log }, notes: AUDIT_SENT_LOG },
    { kind: 'update', collection: 'notificationInstances', id: notification.id, patch: { status: 'completed' }, notes: AUDIT_SENT_STATUS + notification.id },
  ];
}

export function resentLog(original: Pick<CommunicationLog, 'id' | 'customerId' | 'notificationId'>, message: string, now: Date = new Date()): CommunicationLog {
  const stamp = now.toISOString();
  return {
    id: `commlog-resend-${now.getTime()}`,
    customerId: original.customerId,
    notificationId: original.notificationId ?? null,
    channel: 'whatsapp',
    direction: 'outbound',
    message,
    communicationDate: stamp,
    result: 'sent',
    notes: resendNote(original.id),
    createdAt: stamp,
  };
}

export { AUDIT_RESENT };
