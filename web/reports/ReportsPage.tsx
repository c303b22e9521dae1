// Four reports in one chosen currency, one on screen at a time; printing sends
// that one to paper (see print.css).
import { Printer } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { printPage } from '../data/host';
import { appStorage } from '../data/storage/appStorage';
import { useApp } from '../data/store/useApp';
import { BUTTON_DARK, INPUT_SIZED, LongSelect, PageHeading, TabBar } from '../kit';
import { HelpButton } from '../shell/helpers/HelpButton';
import { buildPrintSheets, removePrintSheets } from './printSheets';
import { AgingView, ForecastView, ProfitAndLossView, StatementView } from './reportViews';
import './print.css';

type ReportId = 'p_l' | 'ledger' | 'forecast' | 'aging';

const REPORTS: Array<[ReportId, string]> = [
  ['p_l', 'بيان الأرباح والخسائر'],
  ['ledger', 'كشف حساب عميل A4'],
  ['forecast', 'توقعات الإيرادات'],
  ['aging', 'أعمار الديون'],
];

export const DEFAULT_COMPANY_NAME = 'زلفورا — إدارة خدمات العملاء والاشتراكات';

export function ReportsPage() {
  const app = useApp();
  const [report, setReport] = useState<ReportId>('p_l');
  const [customerId, setCustomerId] = useState(() => app.customers[0]?.id ?? '');
  const [code, setCode] = useState('USD');
  const [companyName, setCompanyName] = useState(DEFAULT_COMPANY_NAME);
  // Long reports are drawn a page at a time; asking to print draws the whole
  // report first (until another report or currency is chosen), then prints it.
  const [whole, setWhole] = useState(false);
  const [printRequests, setPrintRequests] = useState(0);
  useEffect(() => {
    if (printRequests > 0) print();
  }, [printRequests]);

  useEffect(() => {
    let live = true;
    appStorage
      .getSetting('company_name')
      .then((name) => {
        if (live && name) setCompanyName(name);
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);

  // Every customer is a choice: made once per customer list, not on each redraw of the page.
  const customers = app.customers;
  const customerChoices = useMemo(() => customers.map((c): [string, string] => [c.id, c.name ?? '']), [customers]);
  const activeCurrencies = useMemo(() => app.currencies.filter((c) => c.active !== false && c.active !== 0), [app.currencies]);
  const currency = { code, nameArabic: activeCurrencies.find((c) => c.code === code)?.nameArabic ?? '' };

  // Sheets of the last print stay until the next one or until the page goes.
  useEffect(() => () => removePrintSheets(), []);

  function print() {
    const area = document.querySelector<HTMLElement>('[data-testid="printable-area"]');
    if (area) buildPrintSheets(area);
    void printPage().catch((error) => console.error('[ReportsPage] printing failed', error));
  }

  function choose(id: ReportId) {
    setReport(id);
    setWhole(false);
    if (id === 'ledger' && !customerId) setCustomerId(app.customers[0]?.id ?? '');
  }

  return (
    <section className="mx-auto flex max-w-6xl flex-col gap-5" data-testid="reports-page">
      <PageHeading
        className="print:hidden"
        title="التقارير وسجل الكشوفات"
        subtitle="عرض وتحليل الأداء المالي، وطباعة كشوف الحسابات الرسمية للعملاء بستايل A4."
        help={<HelpButton page="08.html" sectionLabel="التقارير الموثقة وكشوف الحساب" />}
      >
        <label className="flex items-center gap-2 text-sm font-bold text-slate-700">
          عملة التقرير:
          <select
            value={code}
            onChange={(e) => {
              setCode(e.target.value);
              setWhole(false);
            }}
            data-testid="report-currency"
            className={`${INPUT_SIZED} font-normal`}
          >
            {activeCurrencies.map((c) => (
              <option key={c.code} value={c.code}>
                {c.nameArabic} ({c.code})
              </option>
            ))}
          </select>
        </label>
        <button
          type="button"
          onClick={() => {
            setWhole(true);
            setPrintRequests((n) => n + 1);
          }}
          data-testid="print-report"
          className={BUTTON_DARK}
        >
          <Printer className="h-4 w-4" aria-hidden />
          طباعة التقرير الحالي
        </button>
      </PageHeading>

      <TabBar tabs={REPORTS} selected={report} onSelect={choose} tone="indigo" testId={(id) => `report-${id}`} className="print:hidden" />

      {report === 'ledger' && app.customers.length > 0 && (
        <label className="flex flex-wrap items-center gap-2 text-sm font-bold text-slate-700 print:hidden">
          اختر العميل المعني بكشف الحساب:
          <LongSelect
            value={customerId}
            choices={customerChoices}
            onChange={setCustomerId}
            data-testid="report-customer"
            className={`${INPUT_SIZED} min-w-64 font-normal`}
          />
        </label>
      )}

      <div className="printable-area rounded-2xl border border-slate-200 bg-white p-6 shadow-sm" data-testid="printable-area">
        {report === 'p_l' && <ProfitAndLossView currency={currency} />}
        {report === 'ledger' && <StatementView currency={currency} customerId={customerId} companyName={companyName} />}
        {report === 'forecast' && <ForecastView currency={currency} />}
        {report === 'aging' && <AgingView currency={currency} all={whole} />}
        <p className="print-footer">{PRINT_FOOTER}</p>
      </div>
    </section>
  );
}

export const PRINT_FOOTER = 'زلفورا — إدارة خدمات العملاء والاشتراكات | نورفكس لابز — Norvix Labs | sales@norvixlabs.com | واتساب ‎+963 944 556 677';
