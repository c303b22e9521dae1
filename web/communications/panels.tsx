// The three inner tabs of the communications page: pending reminders with the
// composer, archived reminders, and the log of messages with resending.
import { Send } from 'lucide-react';
import type { ReactNode, Ref } from 'react';
import { formatDate } from '../data/rules';
import type { CommunicationLog, NotificationInstance } from '../data/types';
import { BUTTON_PLAIN, BUTTON_SAFE, EmptyState, Field, Form, Select, TextArea, TextInput, type Problems } from '../kit';
import { localDateTime } from '../kit/textFormat';
import type { MessageField } from './messageChecks';
import { PHONE_EXAMPLE, TEXT_NOTHING_OWED } from './texts';
import { WHATSAPP_TEMPLATES, type WhatsAppTemplateId } from './whatsapp';

/** The rows of a page not mounted yet: the height kept for them at the list's end, and where the rows are. */
export interface RowsRest {
  height: number;
  listRef: (element: HTMLElement | null) => void;
}

function Empty({ text }: { text: string }) {
  return <EmptyState good>{text}</EmptyState>;
}

interface InboxProps {
  /** The page of reminders drawn. */
  notifications: readonly NotificationInstance[];
  /** Under the list: which page, and the pager. */
  pager?: ReactNode;
  rest?: RowsRest;
  customerNameOf: (n: NotificationInstance) => string;
  selected: NotificationInstance | null;
  onSelect: (n: NotificationInstance) => void;
  onSkip: (n: NotificationInstance) => void;
  skipping: string | null;
  templateId: WhatsAppTemplateId;
  onTemplate: (id: WhatsAppTemplateId) => void;
  recipient: string;
  onRecipient: (text: string) => void;
  message: string;
  onMessage: (text: string) => void;
  sending: boolean;
  onSend: () => void;
  /** What is wrong with the number or the text, beside each. */
  problems: Problems<MessageField>;
  formRef: Ref<HTMLFormElement>;
  /** The selected reminder's debt is settled or waived: nothing is composed or sent. */
  owesNothing?: boolean;
}

export function InboxPanel(props: InboxProps) {
  const { notifications, selected } = props;
  return (
    <div className="grid gap-5 lg:grid-cols-2">
      <div>
        <p className="mb-2 text-sm font-bold text-slate-700">التنبيهات المعلقة التي لم يتصل بها</p>
        <ul ref={props.rest?.listRef} className="flex max-h-[500px] flex-col gap-2 overflow-y-auto" data-testid="inbox-list">
          {notifications.length === 0 && <Empty text="ممتاز! لا توجد فواتير أو اشتراكات متأخرة المتابعة حالياً." />}
          {notifications.map((n) => (
            <li key={n.id}>
              <div
                role="button"
                tabIndex={0}
                data-testid="inbox-card"
                aria-pressed={selected?.id === n.id}
                onClick={() => props.onSelect(n)}
                onKeyDown={(e) => (e.key === 'Enter' || e.key === ' ') && props.onSelect(n)}
                className={`cursor-pointer rounded-xl border p-3 text-right ${selected?.id === n.id ? 'border-emerald-600 bg-emerald-50 ring-2 ring-emerald-200' : 'border-slate-200 bg-white hover:border-slate-300'}`}
              >
                <div className="flex items-center justify-between gap-2">
                  <span className={`rounded-full px-2 py-0.5 text-xs font-bold ${n.priority === 'urgent' ? 'bg-rose-100 text-rose-800' : 'bg-slate-100 text-slate-700'}`}>
                    {n.priority === 'urgent' ? 'عاجل جداً' : 'تذكير عادي'}
                  </span>
                  <span className="text-xs text-slate-600">{formatDate(n.dueDate)}</span>
                </div>
                <p className="mt-1 truncate font-bold text-slate-900">{n.title}</p>
                <p className="line-clamp-2 text-sm text-slate-600">{n.message}</p>
                <div className="mt-2 flex items-center justify-between gap-2">
                  <span className="truncate text-sm text-slate-700">{props.customerNameOf(n)}</span>
                  <button
                    type="button"
                    disabled={props.skipping === n.id}
                    onClick={(e) => {
                      e.stopPropagation();
                      props.onSkip(n);
                    }}
                    className="shrink-0 rounded-lg border border-slate-300 px-2 py-1 text-xs font-bold text-slate-700 hover:bg-slate-100 disabled:opacity-50"
                  >
                    تجاوز وأرشفة دون إرسال
                  </button>
                </div>
              </div>
            </li>
          ))}
          {props.rest && props.rest.height > 0 && <li aria-hidden className="shrink-0" style={{ height: props.rest.height }} />}
        </ul>
        {props.pager && <div className="mt-2">{props.pager}</div>}
      </div>
      <div className="rounded-2xl border border-slate-200 bg-white p-5" data-testid="composer">
        {!selected ? (
          <p className="text-sm leading-7 text-slate-600">
            الرجاء اختيار أحد تنبيهات الديون المعلقة على الجانب الأيمن للبدء بإنشاء ومطابقة رسالة الواتساب للعميل بشكل آلي ومؤتمت.
          </p>
        ) : props.owesNothing ? (
          <p className="rounded-xl bg-emerald-50 p-4 text-sm leading-7 text-emerald-900" data-testid="nothing-owed">
            {TEXT_NOTHING_OWED}
          </p>
        ) : (
          <Form formRef={props.formRef} className="flex flex-col gap-3" onSubmit={props.onSend}>
            <h2 className="text-lg font-black text-slate-900">توليد وصياغة محتوى الرسالة المتطابقة</h2>
            <Field label="اختر قالب التنبيه المناسب">
              <Select value={props.templateId} onChange={(e) => props.onTemplate(e.target.value as WhatsAppTemplateId)} data-testid="template-select">
                {WHATSAPP_TEMPLATES.map((t) => (
                  <option key={t.id} value={t.id}>
                    {t.name}
                  </option>
                ))}
              </Select>
            </Field>
            <Field label="رقم الواتساب المستهدف للعميل" message={props.problems.number}>
              <TextInput dir="ltr" value={props.recipient} placeholder={PHONE_EXAMPLE} onChange={(e) => props.onRecipient(e.target.value)} data-testid="recipient" />
            </Field>
            <Field label="محتوى نص رسالة الفاتورة المستخرجة" message={props.problems.text}>
              <TextArea rows={8} value={props.message} onChange={(e) => props.onMessage(e.target.value)} data-testid="message" />
            </Field>
            <p className="rounded-xl bg-amber-50 p-3 text-xs leading-6 text-amber-900">
              تنبيه: سيتم فتح تطبيق واتساب في تبويب خارجي. بمجرد إتمام إرسال الرسالة، سيقوم النظام تلقائياً بتسجيل العملية وحفظ تاريخ التواصل في لوم التتبع لعميلك وأرشفة التذكير الحالي.
            </p>
            <button
              type="submit"
              disabled={props.sending}
              data-testid="send"
              className={BUTTON_SAFE}
            >
              <Send className="h-4 w-4 rtl:-scale-x-100" aria-hidden />
              {props.sending ? 'جارٍ فتح واتساب والتسجيل...' : 'فتح واتساب وتسجيل عملية التواصل'}
            </button>
          </Form>
        )}
      </div>
    </div>
  );
}

interface ArchiveProps {
  notifications: readonly NotificationInstance[];
  pager?: ReactNode;
  rest?: RowsRest;
  customerNameOf: (n: NotificationInstance) => string;
  reopening: string | null;
  onReopen: (n: NotificationInstance) => void;
}

export function ArchivePanel({ notifications, pager, rest, customerNameOf, reopening, onReopen }: ArchiveProps) {
  return (
    <div className="rounded-2xl border border-slate-200 bg-white p-5">
      <h2 className="text-lg font-black text-slate-900">التنبيهات المؤرشفة (المُرسلة أو المتجاوَزَة)</h2>
      <p className="mb-3 text-sm text-slate-600">أي تنبيه أرسلتَه عبر واتساب أو تجاوزتَه يدوياً يستقر هنا — يمكنك إعادته إلى التنبيهات الجارية في أي وقت.</p>
      <ul ref={rest?.listRef} className="flex max-h-[540px] flex-col gap-2 overflow-y-auto" data-testid="archive-list">
        {notifications.length === 0 && <p className="p-4 text-sm text-slate-600">لا توجد تنبيهات مؤرشفة حالياً.</p>}
        {notifications.map((n) => (
          <li key={n.id} className="rounded-xl border border-slate-200 p-3" data-testid="archive-card">
            <div className="flex items-center justify-between gap-2">
              <span className={`rounded-full px-2 py-0.5 text-xs font-bold ${n.status === 'completed' ? 'bg-emerald-100 text-emerald-800' : 'bg-slate-100 text-slate-700'}`}>
                {n.status === 'completed' ? 'أُرشف بعد إرسال واتساب' : 'أُرشف دون إرسال'}
              </span>
              <span className="text-xs text-slate-600">{formatDate(n.dueDate)}</span>
            </div>
            <p className="mt-1 truncate font-bold text-slate-900">{n.title}</p>
            <p className="truncate text-sm text-slate-600">{n.message}</p>
            <div className="mt-2 flex items-center justify-between gap-2">
              <span className="truncate text-sm text-slate-700">{customerNameOf(n)}</span>
              <button
                type="button"
                disabled={reopening === n.id}
                onClick={() => onReopen(n)}
                className="shrink-0 rounded-lg border border-emerald-600 px-2 py-1 text-xs font-bold text-emerald-800 hover:bg-emerald-50 disabled:opacity-50"
              >
                {reopening === n.id ? 'جارٍ الإعادة...' : 'إعادة إلى التنبيهات الجارية'}
              </button>
            </div>
          </li>
        ))}
        {rest && rest.height > 0 && <li aria-hidden className="shrink-0" style={{ height: rest.height }} />}
      </ul>
      {pager && <div className="mt-2">{pager}</div>}
    </div>
  );
}

interface LogProps {
  logs: readonly CommunicationLog[];
  pager?: ReactNode;
  rest?: RowsRest;
  customerName: (id: string | null | undefined) => string;
  selected: CommunicationLog | null;
  onSelect: (log: CommunicationLog) => void;
  onClose: () => void;
  text: string;
  onText: (text: string) => void;
  number: string;
  onNumber: (text: string) => void;
  resending: boolean;
  onResend: () => void;
  problems: Problems<MessageField>;
  formRef: Ref<HTMLFormElement>;
}

export function LogPanel(props: LogProps) {
  const { logs, selected } = props;
  return (
    <div className="grid gap-5 lg:grid-cols-[3fr_2fr]">
      <div className="overflow-x-auto rounded-2xl border border-slate-200 bg-white">
        {logs.length === 0 ? (
          <p className="p-5 text-sm text-slate-600">سجل التواصل المؤرشف فارغ حالياً.</p>
        ) : (
          // Each row is laid out as two lines: who, how, when and the state above, the message
          // below it at the full width, so the message keeps its room at any window width.
          <table className="block w-full text-sm" data-testid="log-table">
            <tbody ref={props.rest?.listRef} className="block">
              {logs.map((log) => (
                <tr
                  key={log.id}
                  onClick={() => props.onSelect(log)}
                  className={`grid cursor-pointer grid-cols-[minmax(0,1fr)_auto_auto_auto] items-center gap-x-3 gap-y-1 border-b border-slate-100 p-3 [grid-template-areas:'name_channel_date_state'_'message_message_message_message'] ${
                    selected?.id === log.id ? 'bg-emerald-50' : 'hover:bg-slate-50'
                  }`}
                >
                  <td className="truncate font-bold text-slate-800 [grid-area:name]">{props.customerName(log.customerId)}</td>
                  <td className="whitespace-nowrap text-xs text-slate-500 [grid-area:channel]">واتساب (WhatsApp)</td>
                  <td className="line-clamp-2 leading-6 text-slate-700 [grid-area:message]">{log.message}</td>
                  <td className="whitespace-nowrap text-xs text-slate-600 [grid-area:date]">{localDateTime(log.communicationDate)}</td>
                  <td className="[grid-area:state]">
                    <span className="whitespace-nowrap rounded-full bg-emerald-100 px-2 py-0.5 text-xs font-bold text-emerald-800">مكتمل ومثبت</span>
                  </td>
                </tr>
              ))}
              {props.rest && props.rest.height > 0 && <tr aria-hidden className="block" style={{ height: props.rest.height }} />}
            </tbody>
          </table>
        )}
        {props.pager && <div className="border-t border-slate-100 p-3">{props.pager}</div>}
      </div>
      <div className="rounded-2xl border border-slate-200 bg-white p-5">
        {!selected ? (
          <p className="text-sm leading-7 text-slate-600">اختر رسالة من السجل المؤرشف لعرض تفاصيلها وإتاحة إعادة الإرسال أو التحرير.</p>
        ) : (
          <Form formRef={props.formRef} className="flex flex-col gap-3" testId="resend-panel" onSubmit={props.onResend}>
            <h2 className="text-lg font-black text-slate-900">إعادة إرسال / تحرير الرسالة المؤرشفة</h2>
            <Field label="رقم الواتساب المستهدف" message={props.problems.number}>
              <TextInput dir="ltr" value={props.number} placeholder={PHONE_EXAMPLE} onChange={(e) => props.onNumber(e.target.value)} />
            </Field>
            <Field label="محتوى الرسالة (قابل للتحرير)" message={props.problems.text}>
              <TextArea rows={8} value={props.text} onChange={(e) => props.onText(e.target.value)} />
            </Field>
            <p className="rounded-xl bg-slate-50 p-3 text-xs leading-6 text-slate-700">
              ملاحظة: سيتم فتح واتساب برسالة جديدة وتسجيل عملية تواصل إضافية في السجل. الرسالة الأصلية المؤرشفة تبقى محفوظة كما هي.
            </p>
            <div className="flex gap-2">
              <button type="submit" disabled={props.resending} className={`${BUTTON_SAFE} flex-1`}>
                إعادة إرسال عبر واتساب
              </button>
              <button type="button" onClick={props.onClose} className={BUTTON_PLAIN}>
                إغلاق وإلغاء التحديد
              </button>
            </div>
          </Form>
        )}
      </div>
    </div>
  );
}
