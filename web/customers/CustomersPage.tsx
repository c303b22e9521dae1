// The customer directory: two lists with search and pages of 100 cards, the
// profile of one customer, the customer form, archive and restore, guarded
// permanent deletion and the contacts import.
import { Plus, Search, Trash2, Upload, UserCheck, UserX, ListChecks } from 'lucide-react';
import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { countsBy, indexBy } from '../data/rules/indexes';
import { newId, nextIdTime } from '../data/ids';
import { computeCustomerBalances, formatAmountInSyp, nowIso } from '../data/rules';
import type { CustomerLinkCounts } from '../data/store/appContext';
import { useApp } from '../data/store/useApp';
import type { Customer, User } from '../data/types';
import { HelpButton } from '../shell/helpers/HelpButton';
import { useToast } from '../data/toast';
import type { ContactsFormat } from './contacts';
import { ContactsImportDialog } from './ContactsImportDialog';
import { newCustomerCode, validateCustomerForm, type CustomerForm } from './customerForm';
import { CustomerFormDialog } from './CustomerFormDialog';
import { CustomerProfile } from './CustomerProfile';
import { BulkDeleteDialog, PickedDeleteDialog, SingleDeleteDialog } from './DeleteDialogs';
import { emptyListText, filterCustomers, linkText, pageWindow, unlinkedCustomers, type ListTab } from './listRules';
import { BUTTON_DANGER, BUTTON_PLAIN, BUTTON_PRIMARY, FLAT_SHADOW, Pager, TextInput, useRowsInView } from '../kit';
import { messageOf } from '../shell/helpers/errorMessage';

type LinkMap = Map<string, CustomerLinkCounts>;

export function CustomersPage({ currentUser }: { currentUser: User }) {
  const store = useApp();
  const { customers } = store;
  const { showToast } = useToast();
  const [tab, setTab] = useState<ListTab>('active');
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [profileId, setProfileId] = useState<string | null>(null);
  const [form, setForm] = useState<{ editing: Customer | null } | null>(null);
  const [linkCounts, setLinkCounts] = useState<LinkMap | null>(null);
  const [checking, setChecking] = useState(false);
  const [busy, setBusy] = useState(false);
  const [single, setSingle] = useState<{ customer: Customer; deleting: boolean } | null>(null);
  const [bulk, setBulk] = useState<{ kind: 'all' | 'picked'; deleting: boolean } | null>(null);
  const [importOpen, setImportOpen] = useState(false);
  const [importFormat, setImportFormat] = useState<ContactsFormat>('vcard');

  const role = currentUser.role;
  const profile = profileId ? (indexBy(customers, 'id').get(profileId) ?? null) : null;
  const profileRef = useRef(profileId);
  profileRef.current = profileId;

  // A link-count answer is kept unless a newer one has landed already (and none
  // after the page is left); the caller that asked always gets its own answer.
  const fetchSeq = useRef(0);
  const landedSeq = useRef(0);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const fetchCounts = useCallback(async (): Promise<LinkMap> => {
    const seq = ++fetchSeq.current;
    const counts = await store.getCustomerLinkCounts();
    if (mounted.current && seq > landedSeq.current) {
      landedSeq.current = seq;
      setLinkCounts(counts);
    }
    return counts;
  }, [store]);

  useEffect(() => {
    fetchCounts().catch(() => {});
  }, [customers, store.customerServices, store.financialObligations, store.paymentsReceived, store.tasks, store.communicationLogs, store.companyPayables]);

  const matches = useMemo(() => filterCustomers(customers, tab, search), [customers, tab, search]);
  const counts = useMemo(() => {
    let archived = 0;
    for (const c of customers) if (c.status === 'archived') archived++;
    return { active: customers.length - archived, archived };
  }, [customers]);
  const pageAt = pageWindow(matches.length, page);
  const shown = matches.slice(pageAt.first - 1, pageAt.last);
  // Of the page's cards, those down to the window's bottom are mounted; scrolling mounts the rest.
  const inView = useRowsInView(shown.length, { lineHeight: CARD_LINE_HEIGHT, perLine: cardsPerLine() }, `${tab}|${search}|${pageAt.page}`);
  const unlinked = useMemo(() => unlinkedCustomers(customers, linkCounts), [customers, linkCounts]);

  const chooseTab = (next: ListTab) => {
    setTab(next);
    setProfileId(null);
    setPage(1);
  };

  const saveForm = async (values: CustomerForm): Promise<boolean> => {
    const problems = validateCustomerForm(values);
    if (problems) {
      showToast(problems, 'error');
      return false;
    }
    try {
      if (form?.editing) {
        // Lay the form over the stored row as it is now, not the copy the form was opened with.
        const current = customers.find((c) => c.id === form.editing!.id) ?? form.editing;
        await store.updateEntity('customers', current.id, { ...current, ...values }, `تعديل بيانات العميل: ${values.name}`);
        showToast('تم تعديل بيانات العميل بنجاح.', 'success');
      } else {
        const now = nowIso();
        const record = {
          id: newId('cust', nextIdTime()),
          customerCode: newCustomerCode(customers),
          status: 'active' as const,
          createdAt: now,
          updatedAt: now,
          ...values,
        };
        await store.createEntity('customers', record, `إضافة العميل الجديد: ${values.name}`);
        showToast('تمت إضافة العميل بنجاح.', 'success');
      }
      return true;
    } catch {
      showToast('حدث خطأ أثناء حفظ العميل.', 'error');
      return false;
    }
  };

  const archive = async (customer: Customer) => {
    if (store.customerServices.some((s) => s.customerId === customer.id && s.status === 'active')) {
      showToast('لا يمكن أرشفة العميل لوجود عقود وخدمات نشطة حالياً.', 'warning');
      return;
    }
    setBusy(true);
    try {
      await store.archiveEntity('customers', customer.id, `أرشفة العميل ${customer.name ?? ''}`);
      showToast('تمت أرشفة العميل بنجاح.', 'success');
      if (profileRef.current === customer.id) setProfileId(null);
    } catch {
      showToast('حدث خطأ أثناء أرشفة العميل.', 'error');
    } finally {
      setBusy(false);
    }
  };

  const restore = async (customer: Customer) => {
    setBusy(true);
    try {
      await store.restoreEntity('customers', customer.id, `استعادة العميل ${customer.name ?? ''}`);
      showToast('تمت استعادة العميل بنجاح للوضع النشط.', 'success');
    } catch {
      showToast('حدث خطأ أثناء استعادة العميل.', 'error');
    } finally {
      setBusy(false);
    }
  };

  const askDelete = async (customer: Customer) => {
    setChecking(true);
    try {
      const fresh = await fetchCounts();
      // An answer that arrives after the user left this customer (or the page) is dropped.
      if (!mounted.current || profileRef.current !== customer.id) return;
      const links = fresh.get(customer.id);
      if (links) {
        showToast(`الحذف الدائم غير متاح — العميل مرتبط بـ ${linkText(links)}. استخدم الأرشفة لحجب الحساب مع حفظ السجل المالي.`, 'error');
        return;
      }
      setSingle({ customer, deleting: false });
    } catch {
      showToast('تعذر التحقق من ارتباطات العميل في قاعدة البيانات — حاول مجدداً.', 'error');
    } finally {
      setChecking(false);
    }
  };

  const confirmSingle = async () => {
    if (!single || single.deleting) return;
    const { customer } = single;
    setSingle({ customer, deleting: true });
    try {
      await store.deleteEntityPermanently('customers', customer.id, `حذف العميل نهائياً: ${customer.name ?? ''}`);
      showToast(`تم حذف العميل «${customer.name ?? ''}» نهائياً من قاعدة البيانات.`, 'success');
      if (profileRef.current === customer.id) setProfileId(null);
      setSingle(null);
      fetchCounts().catch(() => {});
    } catch (error) {
      const message = messageOf(error);
      showToast(message ? `فشل الحذف النهائي: ${message}` : 'حدث خطأ أثناء حذف العميل.', 'error');
      setSingle({ customer, deleting: false });
    }
  };

  const openBulk = async (kind: 'all' | 'picked') => {
    setChecking(true);
    try {
      await fetchCounts();
      if (mounted.current) setBulk({ kind, deleting: false });
    } catch {
      showToast('تعذر التحقق من ارتباطات العملاء — حاول مجدداً.', 'error');
    } finally {
      setChecking(false);
    }
  };

  const confirmBulk = async (kind: 'all' | 'picked', picked: readonly string[]) => {
    if (bulk?.deleting) return;
    const texts =
      kind === 'all'
        ? { audit: 'حذف جماعي لعملاء غير مرتبطين', done: (n: number) => `تم حذف ${n} عميلاً غير مرتبط نهائياً من قاعدة البيانات.`, failed: 'فشل الحذف الجماعي', fallback: 'حدث خطأ أثناء الحذف الجماعي — لم يُحذف أي عميل جزئياً.' }
        : { audit: 'حذف مخصص لعملاء محددين يدوياً', done: (n: number) => `تم حذف ${n} عميلاً نهائياً حسب اختيارك.`, failed: 'فشل الحذف المخصص', fallback: 'حدث خطأ أثناء الحذف المخصص — لم يُحذف أي عميل جزئياً.' };
    setBulk({ kind, deleting: true });
    try {
      // Links may have been added since the dialog opened: only ids still unlinked now are deleted.
      const fresh = await store.getCustomerLinkCounts();
      const ids = picked.filter((id) => !fresh.has(id));
      setLinkCounts(fresh);
      if (ids.length === 0) {
        showToast('لم يُحذف أي عميل — أصبح جميع العملاء المختارين مرتبطين بسجلات خدمية أو مالية.', 'warning');
        setBulk({ kind, deleting: false });
        return;
      }
      const count = await store.bulkDeleteEntitiesPermanently('customers', ids, `${texts.audit} (${ids.length})`);
      showToast(texts.done(count), 'success');
      setBulk(null);
      fetchCounts().catch(() => {});
    } catch (error) {
      const message = messageOf(error);
      showToast(message ? `${texts.failed}: ${message}` : texts.fallback, 'error');
      setBulk({ kind, deleting: false });
    }
  };

  return (
    <section data-testid="customers-page" className="mx-auto flex max-w-7xl flex-col gap-4" dir="rtl">
      <div className="flex flex-wrap items-center justify-between gap-3 rounded-2xl border border-slate-200 bg-white p-5">
        <div>
          <div className="flex items-center gap-2">
            <h1 className="text-2xl font-black text-slate-900" data-testid="page-heading">
              قائمة وسجل العملاء
            </h1>
            <HelpButton page="02.html" sectionLabel="دليل وسجل العملاء" />
          </div>
          <p className="text-sm text-slate-500">إضافة، تعديل، أرشفة وإظهار الحساب المالي الشامل للعميل.</p>
        </div>
        <div className="flex flex-wrap gap-2">
          {role === 'owner' && (
            <>
              <button
                type="button"
                className={BUTTON_DANGER}
                disabled={checking}
                title="حذف كل العملاء غير المرتبطين بأي خدمة أو سجل مالي — للتحقق الطازج من قاعدة البيانات"
                onClick={() => openBulk('all')}
              >
                <Trash2 className="h-4 w-4" aria-hidden />
                {checking ? 'جارٍ التحقق...' : `حذف جماعي${unlinked.length > 0 ? ` (${unlinked.length})` : ''}`}
              </button>
              <button type="button" className={BUTTON_PLAIN} disabled={checking} title="اختيار يدوي لعملاء محددين من القابلين للحذف النهائي" onClick={() => openBulk('picked')}>
                <ListChecks className="h-4 w-4" aria-hidden />
                حذف مخصص
              </button>
            </>
          )}
          <button type="button" className={BUTTON_PLAIN} onClick={() => setImportOpen(true)}>
            <Upload className="h-4 w-4" aria-hidden />
            استيراد دفعة جهات
          </button>
          <button type="button" className={BUTTON_PRIMARY} onClick={() => setForm({ editing: null })}>
            <Plus className="h-4 w-4" aria-hidden />
            إضافة عميل جديد
          </button>
        </div>
      </div>

      <div className="flex flex-wrap items-center gap-3">
        <div className="flex gap-2">
          <button type="button" aria-pressed={tab === 'active'} className={tab === 'active' ? BUTTON_PRIMARY : BUTTON_PLAIN} onClick={() => chooseTab('active')}>
            <UserCheck className="h-4 w-4" aria-hidden />
            النشطون ({counts.active})
          </button>
          <button type="button" aria-pressed={tab === 'archived'} className={tab === 'archived' ? BUTTON_PRIMARY : BUTTON_PLAIN} onClick={() => chooseTab('archived')}>
            <UserX className="h-4 w-4" aria-hidden />
            المؤرشفون ({counts.archived})
          </button>
        </div>
        {!profile && (
          <div className="relative min-w-64 flex-1">
            <Search className="pointer-events-none absolute right-3 top-2.5 h-4 w-4 text-slate-400" aria-hidden />
            <TextInput
              className="pr-9"
              type="search"
              placeholder="ابحث باسم العميل، الكود، الموبايل..."
              value={search}
              onChange={(e) => {
                setSearch(e.target.value);
                setPage(1);
              }}
            />
          </div>
        )}
      </div>

      {profile ? (
        <CustomerProfile
          customer={profile}
          canDelete={role === 'owner' || role === 'manager'}
          checking={checking}
          busy={busy}
          onBack={() => setProfileId(null)}
          onEdit={() => setForm({ editing: profile })}
          onArchive={() => archive(profile)}
          onRestore={() => restore(profile)}
          onDelete={() => askDelete(profile)}
        />
      ) : matches.length === 0 ? (
        <p data-testid="customers-empty" className="rounded-2xl border-2 border-dashed border-slate-300 bg-white/60 p-10 text-center text-slate-500">
          {emptyListText(tab, counts[tab])}
        </p>
      ) : (
        <>
          {/* Cards below the window are laid out only when scrolled to, so a page of 100 stays quick. */}
          <div ref={inView.listRef} className="grid grid-cols-1 gap-3 md:grid-cols-2 xl:grid-cols-3" data-testid="customer-cards">
            {shown.slice(0, inView.count).map((customer) => (
              <CustomerCard key={customer.id} customer={customer} onOpen={setProfileId} />
            ))}
            {inView.restHeight > 0 && <div aria-hidden className="col-span-full" style={{ height: inView.restHeight }} />}
          </div>
          <div className="flex flex-wrap items-center justify-between gap-2 text-sm text-slate-600" data-testid="list-footer">
            <span>
              عرض {pageAt.first}–{pageAt.last} من {matches.length} عميل
            </span>
            {pageAt.pages > 1 && (
              <Pager page={pageAt.page} pages={pageAt.pages} position={`${pageAt.page} / ${pageAt.pages}`} onPage={setPage} />
            )}
          </div>
        </>
      )}

      {form && <CustomerFormDialog editing={form.editing} onSubmit={saveForm} onClose={() => setForm(null)} />}
      {single && <SingleDeleteDialog customer={single.customer} deleting={single.deleting} onConfirm={confirmSingle} onCancel={() => setSingle(null)} />}
      {bulk?.kind === 'all' && (
        <BulkDeleteDialog unlinked={unlinked} deleting={bulk.deleting} onConfirm={() => confirmBulk('all', unlinked.map((c) => c.id))} onCancel={() => setBulk(null)} />
      )}
      {bulk?.kind === 'picked' && (
        <PickedDeleteDialog unlinked={unlinked} deleting={bulk.deleting} onConfirm={(ids) => confirmBulk('picked', ids)} onCancel={() => setBulk(null)} />
      )}
      {importOpen && (
        <ContactsImportDialog
          format={importFormat}
          onFormat={setImportFormat}
          onClose={() => setImportOpen(false)}
          onImported={() => {
            setPage(1);
            setProfileId(null);
          }}
        />
      )}
    </section>
  );
}

/** A card's line in the grid: its height held for it below the window, with the gap. */
const CARD_LINE_HEIGHT = 222;

/** The grid's columns at the window's width (md: 2, xl: 3). */
function cardsPerLine(): number {
  return window.innerWidth >= 1280 ? 3 : window.innerWidth >= 768 ? 2 : 1;
}

const CustomerCard = memo(function CustomerCard({ customer, onOpen }: { customer: Customer; onOpen: (id: string) => void }) {
  const store = useApp();
  const balances = computeCustomerBalances(customer.id, store.financialObligations, store.paymentsReceived, store.paymentAllocations);
  const contracts = countsBy(store.customerServices, 'customerId').get(customer.id) ?? 0;
  return (
    <button
      type="button"
      data-testid="customer-card"
      className={`flex flex-col gap-2 rounded-2xl border border-slate-200 bg-white p-4 text-right ${FLAT_SHADOW} transition [contain-intrinsic-size:auto_210px] [content-visibility:auto] hover:border-amber-400 hover:shadow`}
      onClick={() => onOpen(customer.id)}
    >
      <div className="flex items-center justify-between gap-2">
        <span className="rounded-lg bg-slate-100 px-2 py-0.5 font-mono text-xs text-slate-600" dir="ltr">
          {customer.customerCode ?? ''}
        </span>
        <span className="rounded-lg bg-indigo-50 px-2 py-0.5 text-xs font-bold text-indigo-700">{customer.customerType === 'company' ? 'شركة' : 'فرد'}</span>
      </div>
      <p className="text-base font-black text-slate-900">{customer.name ?? ''}</p>
      {customer.companyName ? <p className="text-xs text-slate-500">{customer.companyName}</p> : null}
      <p className="text-sm text-slate-600" dir="ltr" style={{ textAlign: 'right' }}>
        {customer.mobile ?? ''}
      </p>
      {customer.email ? <p className="text-xs text-slate-500">{customer.email}</p> : null}
      <p className="text-xs text-slate-500">
        {customer.city ?? ''}، {customer.country ?? ''}
      </p>
      <p className="text-xs text-slate-500">العقود: {contracts}</p>
      <div className="flex flex-wrap gap-1">
        {balances.length === 0 ? (
          <span className="text-xs text-slate-400">لا توجد أرصدة</span>
        ) : (
          balances.map((row) =>
            row.totalRemainingMinor > 0 ? (
              <span key={row.currencyCode} className="rounded-lg bg-red-50 px-2 py-0.5 text-xs font-bold text-red-700">
                مطلوب: {formatAmountInSyp(row.totalRemainingMinor, row.currencyCode, store.currencies)}
              </span>
            ) : (
              <span key={row.currencyCode} className="rounded-lg bg-emerald-50 px-2 py-0.5 text-xs font-bold text-emerald-700">
                مسدد: {row.currencyCode}
              </span>
            ),
          )
        )}
      </div>
    </button>
  );
});
