// Where reminders are worked off: pick one, send the filled-in WhatsApp message
// (logged and archived together), skip it, bring it back, or resend a logged
// message.
import { RefreshCw } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useApp } from '../data/store/useApp';
import type { CommunicationLog, NotificationInstance } from '../data/types';
import { HelpButton } from '../shell/helpers/HelpButton';
import { formatErrorMessage } from '../shell/helpers/errorMessage';
import { openExternal } from '../shell/helpers/external';
import { useToast } from '../data/toast/toastContext';
import { indexBy } from '../data/rules/indexes';
import { BUTTON_DARK, ListFooter, PageHeading, TabBar, pageOf, useFieldMessages, useRowsInView } from '../kit';
import { INBOX_PAGE_SIZE, notificationCustomerName, splitNotifications } from './inboxRules';
import { messageProblems, type MessageField } from './messageChecks';
import { ArchivePanel, InboxPanel, LogPanel } from './panels';
import { resentLog, sentMessageChanges } from './messageRecords';
import * as T from './texts';
import {
  fillWhatsAppTemplate,
  notificationCustomerId,
  recipientNumber,
  reminderOwesNothing,
  toWhatsAppPhone,
  whatsAppSendLink,
  type MessageContext,
  type WhatsAppTemplateId,
} from './whatsapp';

type InnerTab = 'inbox' | 'archive' | 'logs';

/** About how high a reminder's card is with the gap under it, and a logged message's row, px. */
const CARD_HEIGHT = 124;
const LOG_ROW_HEIGHT = 84;

export function CommunicationsPage() {
  const app = useApp();
  const { showToast } = useToast();
  const [tab, setTab] = useState<InnerTab>('inbox');
  const [selected, setSelected] = useState<NotificationInstance | null>(null);
  const [templateId, setTemplateId] = useState<WhatsAppTemplateId>('invoice_reminder');
  const [message, setMessage] = useState('');
  const [recipient, setRecipient] = useState('');
  const [sending, setSending] = useState(false);
  const [skipping, setSkipping] = useState<string | null>(null);
  const [reopening, setReopening] = useState<string | null>(null);
  const [selectedLog, setSelectedLog] = useState<CommunicationLog | null>(null);
  const [resendText, setResendText] = useState('');
  const [resendNumber, setResendNumber] = useState('');
  const [resending, setResending] = useState(false);
  const composeChecks = useFieldMessages<MessageField>();
  const resendChecks = useFieldMessages<MessageField>();

  const { triggerNotificationScan } = app;
  useEffect(() => {
    void triggerNotificationScan(true);
  }, [triggerNotificationScan]);

  const context: MessageContext = app;
  // Counts are over the whole lists; only a page of each is drawn.
  const { inbox, archived } = splitNotifications(app.notificationInstances);
  const [pages, setPages] = useState<Record<InnerTab, number>>({ inbox: 1, archive: 1, logs: 1 });
  const showPage = (list: InnerTab) => (page: number) => setPages((now) => ({ ...now, [list]: page }));
  const inboxPage = pageOf(inbox, pages.inbox, INBOX_PAGE_SIZE);
  const archivePage = pageOf(archived, pages.archive, INBOX_PAGE_SIZE);
  const logsPage = pageOf(app.communicationLogs, pages.logs, INBOX_PAGE_SIZE);
  // Of each page, the rows down to the bottom of their box are mounted; scrolling mounts the rest.
  const inboxInView = useRowsInView(inboxPage.rows.length, { lineHeight: CARD_HEIGHT }, `inbox|${tab}|${inboxPage.page}`);
  const archiveInView = useRowsInView(archivePage.rows.length, { lineHeight: CARD_HEIGHT }, `archive|${tab}|${archivePage.page}`);
  const logsInView = useRowsInView(logsPage.rows.length, { lineHeight: LOG_ROW_HEIGHT }, `logs|${tab}|${logsPage.page}`);
  const customerOf = (customerId: string | null | undefined) => (customerId ? indexBy(app.customers, 'id').get(customerId) : undefined);
  const customerName = (customerId: string | null | undefined) => customerOf(customerId)?.name || '---';
  const nameOfNotification = (n: NotificationInstance) => notificationCustomerName(n, context);

  function switchTab(next: InnerTab) {
    setTab(next);
    setSelected(null);
  }

  const owesNothing = selected !== null && reminderOwesNothing(selected, context);

  function select(notification: NotificationInstance) {
    const customerId = notificationCustomerId(notification, context);
    const template: WhatsAppTemplateId = notification.entityType === 'customer_service' ? 'service_expiry' : 'invoice_reminder';
    composeChecks.show({});
    setSelected(notification);
    setRecipient(recipientNumber(customerOf(customerId)));
    setTemplateId(template);
    // A debt settled since asks for nothing: no message is composed for it.
    setMessage(reminderOwesNothing(notification, context) ? '' : fillWhatsAppTemplate(template, notification, context));
  }

  function chooseTemplate(id: WhatsAppTemplateId) {
    setTemplateId(id);
    if (selected && !reminderOwesNothing(selected, context)) {
      composeChecks.clear('text');
      setMessage(fillWhatsAppTemplate(id, selected, context));
    }
  }

  async function send() {
    if (!selected || sending) return;
    if (reminderOwesNothing(selected, context)) {
      showToast(T.TEXT_NOTHING_OWED, 'warning');
      return;
    }
    const phone = toWhatsAppPhone(recipient);
    if (!composeChecks.show(messageProblems(recipient, message))) {
      showToast(T.TEXT_EMPTY_MESSAGE, 'error');
      return;
    }
    setSending(true);
    try {
      // Logged and archived first, in one write: a failure leaves nothing sent and nothing half-saved.
      await app.applyChanges(sentMessageChanges(selected, notificationCustomerId(selected, context), message));
      await openExternal(whatsAppSendLink(phone, message));
      showToast(T.TEXT_SENT, 'success');
      setSelected(null);
    } catch (error) {
      showToast(formatErrorMessage(error, T.TEXT_SEND_FAILED), 'error');
    } finally {
      setSending(false);
    }
  }

  async function skip(notification: NotificationInstance) {
    if (skipping) return;
    setSkipping(notification.id);
    try {
      await app.updateEntity('notificationInstances', notification.id, { status: 'cancelled' }, T.AUDIT_SKIPPED);
      showToast(T.TEXT_SKIPPED, 'success');
      setSelected((current) => (current?.id === notification.id ? null : current));
    } catch (error) {
      showToast(formatErrorMessage(error, T.TEXT_SKIP_FAILED), 'error');
    } finally {
      setSkipping(null);
    }
  }

  async function reopen(notification: NotificationInstance) {
    if (reopening) return;
    setReopening(notification.id);
    try {
      await app.updateEntity('notificationInstances', notification.id, { status: 'new' }, T.auditReopened(notification.title));
      showToast(T.TEXT_REOPENED, 'success');
    } catch (error) {
      showToast(formatErrorMessage(error, T.TEXT_REOPEN_FAILED), 'error');
    } finally {
      setReopening(null);
    }
  }

  function selectLog(log: CommunicationLog) {
    resendChecks.show({});
    setSelectedLog(log);
    setResendText(log.message);
    setResendNumber(recipientNumber(customerOf(log.customerId)));
  }

  async function resend() {
    if (resending) return;
    const phone = toWhatsAppPhone(resendNumber);
    if (!selectedLog || !resendChecks.show(messageProblems(resendNumber, resendText))) {
      showToast(T.TEXT_EMPTY_RESEND, 'error');
      return;
    }
    setResending(true);
    try {
      await app.createEntity('communicationLogs', resentLog(selectedLog, resendText), T.AUDIT_RESENT);
      await openExternal(whatsAppSendLink(phone, resendText));
      showToast(T.TEXT_RESENT, 'success');
      setSelectedLog(null);
    } catch (error) {
      showToast(formatErrorMessage(error, T.TEXT_RESEND_FAILED), 'error');
    } finally {
      setResending(false);
    }
  }

  const tabs: Array<[InnerTab, string]> = [
    ['inbox', `تنبيهات جارية (${inbox.length})`],
    ['archive', `تنبيهات مؤرشفة (${archived.length})`],
    ['logs', `سجل التواصل المؤرشف (${app.communicationLogs.length})`],
  ];

  return (
    <section className="mx-auto flex max-w-7xl flex-col gap-5" data-testid="communications-page">
      <PageHeading
        title="صندوق المراسلات وقوالب واتساب"
        subtitle="توليد التنبيهات التلقائية ومطابقة المتغيرات لإرسال فواتير الديون للعملاء بضغطة زر واحدة."
        help={<HelpButton page="07.html" sectionLabel="التنبيهات وقوالب واتساب" />}
      >
        <button type="button" onClick={() => void app.triggerNotificationScan()} className={BUTTON_DARK}>
          <RefreshCw className="h-4 w-4" aria-hidden />
          تحديث وفحص استحقاقات جديدة
        </button>
      </PageHeading>

      <TabBar tabs={tabs} selected={tab} onSelect={switchTab} tone="emerald" testId={(id) => `comm-tab-${id}`} />

      {tab === 'inbox' && (
        <InboxPanel
          notifications={inboxPage.rows.slice(0, inboxInView.count)}
          rest={{ height: inboxInView.restHeight, listRef: inboxInView.listRef }}
          pager={<ListFooter window={inboxPage} noun="تنبيه" onPage={showPage('inbox')} testId="inbox-footer" />}
          customerNameOf={nameOfNotification}
          selected={selected}
          onSelect={select}
          onSkip={(n) => void skip(n)}
          owesNothing={owesNothing}
          skipping={skipping}
          templateId={templateId}
          onTemplate={chooseTemplate}
          recipient={recipient}
          onRecipient={(text) => {
            composeChecks.clear('number');
            setRecipient(text);
          }}
          message={message}
          onMessage={(text) => {
            composeChecks.clear('text');
            setMessage(text);
          }}
          sending={sending}
          onSend={() => void send()}
          problems={composeChecks.messages}
          formRef={composeChecks.formRef}
        />
      )}
      {tab === 'archive' && (
        <ArchivePanel
          notifications={archivePage.rows.slice(0, archiveInView.count)}
          rest={{ height: archiveInView.restHeight, listRef: archiveInView.listRef }}
          pager={<ListFooter window={archivePage} noun="تنبيه" onPage={showPage('archive')} testId="archive-footer" />}
          customerNameOf={nameOfNotification} reopening={reopening} onReopen={(n) => void reopen(n)} />
      )}
      {tab === 'logs' && (
        <LogPanel
          logs={logsPage.rows.slice(0, logsInView.count)}
          rest={{ height: logsInView.restHeight, listRef: logsInView.listRef }}
          pager={<ListFooter window={logsPage} noun="رسالة" onPage={showPage('logs')} testId="logs-footer" />}
          customerName={customerName}
          selected={selectedLog}
          onSelect={selectLog}
          onClose={() => setSelectedLog(null)}
          text={resendText}
          onText={(text) => {
            resendChecks.clear('text');
            setResendText(text);
          }}
          number={resendNumber}
          onNumber={(text) => {
            resendChecks.clear('number');
            setResendNumber(text);
          }}
          resending={resending}
          onResend={() => void resend()}
          problems={resendChecks.messages}
          formRef={resendChecks.formRef}
        />
      )}
    </section>
  );
}
