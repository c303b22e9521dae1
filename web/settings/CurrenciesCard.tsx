// The currencies and their rates to the dollar: adding, deleting an unused one,
// and changing a rate with a row in the rate history for every change.
import { Coins, Plus, Trash2 } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { useApp } from '../data/store/useApp';
import type { Currency } from '../data/types';
import { todayUtc } from '../data/rules/dates';
import { formatErrorMessage } from '../shell/helpers/errorMessage';
import { useToast } from '../data/toast/toastContext';
import { BUTTON_DARK, BUTTON_QUIET, ConfirmDialog, Dialog, Field, Form, FormButtons, MSG_REQUIRED, NumberInput, Select, TextInput, useFieldMessages } from '../kit';
import { Card } from './Card';
import {
  PROTECTED_CURRENCY_CODES,
  currencyKey,
  currencySwitchOffRefusal,
  currencyUsagePhrases,
  normaliseCurrencyCode,
  parseRate,
  rateText,
} from './settingsRules';

export const TEXT_RATE_INVALID = 'الرجاء إدخال سعر صرف صحيح وموجب.';
export const TEXT_CURRENCY_FIELDS_MISSING = 'الرجاء ملء الحقول الإلزامية: الرمز والاسم العربي ورمز العملة.';
export const TEXT_CURRENCY_CODE_LETTERS = 'رمز العملة (ISO) يتكون من حرف إلى خمسة أحرف لاتينية فقط، مثل EUR.';
export const TEXT_CURRENCY_EXISTS = 'رمز العملة موجود مسبقاً! اختر رمزاً فريداً.';
export const TEXT_DEFAULT_CURRENCY = 'لا يمكن حذف العملة الافتراضية الأساسية (الدولار).';
export const TEXT_LOCAL_CURRENCY =
  'لا يمكن حذف الليرة السورية: هي عملة أساسية في النظام، وبدونها تظهر كل مبالغها بدقة وسعر صرف خاطئين.';

function isFlagSet(value: unknown): boolean {
  return value === true || value === 1;
}

export function CurrenciesCard() {
  const app = useApp();
  const { currencies } = app;
  const { showToast } = useToast();
  const [adding, setAdding] = useState(false);
  const [editingKey, setEditingKey] = useState<string | null>(null);
  const [rateDraft, setRateDraft] = useState('');
  const [rateSaving, setRateSaving] = useState(false);
  const [deleting, setDeleting] = useState<Currency | null>(null);
  const [deleteRunning, setDeleteRunning] = useState(false);
  const [switching, setSwitching] = useState<string | null>(null);

  const switchActive = async (currency: Currency) => {
    if (switching) return;
    const refusal = currencySwitchOffRefusal(currency, currencies);
    if (refusal) {
      showToast(refusal, 'error');
      return;
    }
    const turningOn = !isFlagSet(currency.active);
    setSwitching(currencyKey(currency));
    try {
      await app.updateEntity(
        'currencies',
        currencyKey(currency),
        { active: turningOn },
        `${turningOn ? 'تفعيل' : 'تعطيل'} عملة: ${currency.nameArabic} (${currency.code})`,
      );
      showToast(
        turningOn
          ? `تم تفعيل عملة «${currency.nameArabic}» وهي متاحة الآن في النوافذ المالية.`
          : `تم تعطيل عملة «${currency.nameArabic}»: لم تعد تظهر في خيارات العمليات الجديدة، وتبقى مبالغها المسجلة كما هي.`,
        'success',
      );
    } catch (failure) {
      showToast(formatErrorMessage(failure, 'فشل تغيير حالة العملة'), 'error');
    } finally {
      setSwitching(null);
    }
  };

  const openEditor = (currency: Currency) => {
    setEditingKey(currencyKey(currency));
    setRateDraft(currency.exchangeRateUsd == null ? '' : rateText(currency.exchangeRateUsd));
  };

  const closeEditor = () => {
    setEditingKey(null);
    setRateDraft('');
  };

  const saveRate = async (currency: Currency) => {
    const rate = parseRate(rateDraft);
    if (rate === undefined) {
      showToast(TEXT_RATE_INVALID, 'error');
      return;
    }
    const code = currency.code;
    const old = currency.exchangeRateUsd;
    setRateSaving(true);
    try {
      const now = new Date();
      // The new rate and its history row are saved together: never a rate without its record.
      await app.applyChanges([
        {
          kind: 'update',
          collection: 'currencies',
          id: currencyKey(currency),
          patch: { exchangeRateUsd: rate },
          notes: `تحديث سعر صرف ${code} إلى ${rateText(rate)}`,
        },
        {
          kind: 'create',
          collection: 'exchangeRateHistory',
          record: {
            id: `rate-${code}-${now.getTime()}`,
            baseCurrency: 'USD',
            targetCurrency: code,
            rate,
            effectiveDate: todayUtc(),
            source: 'manual',
            notes: old == null ? `تسجيل أولي يدوي: ${rateText(rate)}` : `تعديل يدوي من ${rateText(old)} إلى ${rateText(rate)}`,
            createdAt: now.toISOString(),
          },
          notes: `تسجيل تاريخ سعر صرف ${code}: ${rateText(rate)}`,
        },
      ]);
      showToast(`تم تحديث سعر صرف ${currency.nameArabic} إلى ${rateText(rate)} بنجاح وتوثيقه في سجل الأسعار.`, 'success');
      closeEditor();
      await app.refreshAllData();
    } catch (failure) {
      console.error('Updating the exchange rate failed', failure);
      showToast('فشل تحديث سعر الصرف.', 'error');
    } finally {
      setRateSaving(false);
    }
  };

  const askDelete = (currency: Currency) => {
    if (isFlagSet(currency.isDefault) || currency.code === 'USD') {
      showToast(TEXT_DEFAULT_CURRENCY, 'error');
      return;
    }
    if (PROTECTED_CURRENCY_CODES.includes(currency.code)) {
      showToast(TEXT_LOCAL_CURRENCY, 'error');
      return;
    }
    const phrases = currencyUsagePhrases(currency.code, app);
    if (phrases.length > 0) {
      showToast(
        `لا يمكن حذف عملة "${currency.nameArabic}" لأنها مستخدمة في: ${phrases.join('، ')}. عطّلها بدل الحذف إن لم تعد مطلوبة في العمليات الجديدة.`,
        'error',
      );
      return;
    }
    setDeleting(currency);
  };

  const confirmDelete = async () => {
    if (!deleting) return;
    setDeleteRunning(true);
    try {
      await app.deleteEntityPermanently('currencies', currencyKey(deleting), `حذف عملة: ${deleting.nameArabic}`);
      showToast(`تم حذف عملة «${deleting.nameArabic}» بنجاح.`, 'success');
      setDeleting(null);
      await app.refreshAllData();
    } catch (failure) {
      showToast(formatErrorMessage(failure, 'فشل حذف العملة'), 'error');
    } finally {
      setDeleteRunning(false);
    }
  };

  return (
    <Card
      title="إدارة العملات وأسعار الصرف"
      icon={<Coins className="h-5 w-5 text-amber-600" aria-hidden />}
      testId="card-currencies"
      action={
        <button type="button" className={BUTTON_DARK} onClick={() => setAdding(true)}>
          <Plus className="h-4 w-4" aria-hidden />
          إضافة عملة
        </button>
      }
    >
      <div className="grid grid-cols-1 gap-3 md:grid-cols-2 xl:grid-cols-3">
        {currencies.map((currency) => {
          const key = currencyKey(currency);
          const editing = editingKey === key;
          const on = isFlagSet(currency.active);
          return (
            <div
              key={key}
              data-testid="currency-tile"
              data-code={currency.code}
              data-active={on ? 'true' : 'false'}
              className={`rounded-2xl border border-slate-200 p-4 ${on ? 'bg-slate-50' : 'bg-slate-100 opacity-75'}`}
            >
              <div className="flex items-start justify-between gap-2">
                <div className="min-w-0">
                  <p className="truncate font-bold text-slate-900">
                    {currency.nameArabic} ({currency.code})
                  </p>
                  <p className="text-xs text-slate-500">
                    الرمز: {currency.symbol} | الدقة: {currency.precision ?? 2} خانات
                  </p>
                  <label className="mt-2 inline-flex cursor-pointer items-center gap-2 text-xs font-bold text-slate-700">
                    <input
                      type="checkbox"
                      role="switch"
                      data-testid="currency-active"
                      className="h-4 w-4 accent-emerald-600"
                      checked={on}
                      disabled={switching !== null}
                      onChange={() => void switchActive(currency)}
                    />
                    {on ? 'مفعّلة في العمليات الجديدة' : 'معطّلة — لا تظهر في العمليات الجديدة'}
                  </label>
                </div>
                {isFlagSet(currency.isDefault) ? (
                  <span className="rounded-full bg-emerald-100 px-2 py-0.5 text-xs font-bold text-emerald-700">أساسية</span>
                ) : (
                  <button
                    type="button"
                    title="حذف العملة"
                    aria-label="حذف العملة"
                    className="rounded-lg p-1 text-red-600 hover:bg-red-50"
                    onClick={() => askDelete(currency)}
                  >
                    <Trash2 className="h-4 w-4" aria-hidden />
                  </button>
                )}
              </div>
              {currency.code !== 'USD' && (
                <div className="mt-3 border-t border-slate-200 pt-3 text-sm">
                  {editing ? (
                    <div className="flex items-center gap-2">
                      <NumberInput
                        className="font-mono"
                        autoFocus
                        data-testid="rate-input"
                        value={rateDraft}
                        onChange={(event) => setRateDraft(event.target.value)}
                      />
                      <button type="button" className={BUTTON_DARK} disabled={rateSaving} onClick={() => void saveRate(currency)}>
                        حفظ
                      </button>
                      <button type="button" className={BUTTON_QUIET} disabled={rateSaving} onClick={closeEditor}>
                        إلغاء
                      </button>
                    </div>
                  ) : (
                    <div className="flex items-center justify-between gap-2">
                      <span data-testid="currency-rate">
                        سعر الصرف:{' '}
                        <span dir="ltr" className="font-mono">
                          1$ = {currency.exchangeRateUsd == null ? '---' : `${rateText(currency.exchangeRateUsd)} ${currency.symbol}`}
                        </span>
                      </span>
                      <button
                        type="button"
                        className="rounded-lg border border-slate-300 px-2 py-1 text-xs font-bold hover:bg-white"
                        onClick={() => openEditor(currency)}
                      >
                        تحديث السعر
                      </button>
                    </div>
                  )}
                </div>
              )}
            </div>
          );
        })}
      </div>

      {adding && <AddCurrencyDialog currencies={currencies} onClose={() => setAdding(false)} />}
      {deleting && (
        <ConfirmDialog
          title="حذف عملة نهائياً"
          testId="delete-currency-dialog"
          confirmLabel="حذف العملة نهائياً"
          runningLabel="جارٍ الحذف..."
          running={deleteRunning}
          onConfirm={() => void confirmDelete()}
          onCancel={() => setDeleting(null)}
        >
          {`سيُحذف تعريف عملة ${deleting.nameArabic} (${deleting.code}) نهائياً. تم التحقق: لا توجد أي عمليات مالية مسجلة بها حالياً.`}
        </ConfirmDialog>
      )}
    </Card>
  );
}

function AddCurrencyDialog({ currencies, onClose }: { currencies: readonly Currency[]; onClose: () => void }) {
  const app = useApp();
  const { showToast } = useToast();
  const [code, setCode] = useState('');
  const [symbol, setSymbol] = useState('');
  const [nameArabic, setNameArabic] = useState('');
  const [nameEnglish, setNameEnglish] = useState('');
  const [precision, setPrecision] = useState(2);
  const [rate, setRate] = useState('');
  const [saving, setSaving] = useState(false);

  const checks = useFieldMessages<'code' | 'symbol' | 'nameArabic' | 'rate'>();
  const submit = async () => {
    const upper = normaliseCurrencyCode(code);
    const exchangeRateUsd = parseRate(rate);
    const codeProblem =
      code.trim() === ''
        ? MSG_REQUIRED
        : upper === undefined
          ? TEXT_CURRENCY_CODE_LETTERS
          : currencies.some((c) => String(c.code).toUpperCase() === upper)
            ? TEXT_CURRENCY_EXISTS
            : null;
    checks.show({
      code: codeProblem,
      symbol: symbol.trim() === '' ? MSG_REQUIRED : null,
      nameArabic: nameArabic.trim() === '' ? MSG_REQUIRED : null,
      rate: rate.trim() !== '' && exchangeRateUsd === undefined ? TEXT_RATE_INVALID : null,
    });
    if (code.trim() === '' || nameArabic.trim() === '' || symbol.trim() === '') {
      showToast(TEXT_CURRENCY_FIELDS_MISSING, 'error');
      return;
    }
    if (upper === undefined) {
      showToast(TEXT_CURRENCY_CODE_LETTERS, 'error');
      return;
    }
    if (currencies.some((c) => String(c.code).toUpperCase() === upper)) {
      showToast(TEXT_CURRENCY_EXISTS, 'error');
      return;
    }
    if (rate.trim() !== '' && exchangeRateUsd === undefined) {
      showToast(TEXT_RATE_INVALID, 'error');
      return;
    }
    setSaving(true);
    try {
      await app.createEntity(
        'currencies',
        {
          id: `cur-${upper.toLowerCase()}-${Date.now()}`,
          code: upper,
          nameArabic,
          nameEnglish: nameEnglish.trim() === '' ? nameArabic : nameEnglish,
          symbol,
          precision,
          active: true,
          isDefault: false,
          ...(exchangeRateUsd === undefined ? {} : { exchangeRateUsd }),
        },
        `إضافة عملة جديدة: ${nameArabic} (${upper})`,
      );
      showToast(`تمت إضافة عملة "${nameArabic}" بنجاح وهي متاحة الآن في كل النوافذ المالية.`, 'success');
      onClose();
      await app.refreshAllData();
    } catch (failure) {
      console.error('Adding a currency failed', failure);
      showToast('حدث خطأ أثناء إضافة العملة الجديدة.', 'error');
    } finally {
      setSaving(false);
    }
  };

  const field = (label: string, input: ReactNode, key?: 'code' | 'symbol' | 'nameArabic' | 'rate') => (
    <Field label={label} message={key ? checks.messages[key] : undefined}>
      {input}
    </Field>
  );
  const typed = (key: 'code' | 'symbol' | 'nameArabic' | 'rate', set: (text: string) => void) => (text: string) => {
    checks.clear(key);
    set(text);
  };

  return (
    <Dialog title="إضافة عملة محاسبية جديدة" testId="add-currency-dialog" busy={saving} onClose={onClose}>
      <Form formRef={checks.formRef} className="grid grid-cols-2 gap-3" onSubmit={() => void submit()}>
        {field(
          'رمز العملة (ISO) *',
          <TextInput
            className="font-mono"
            type="text"
            data-testid="new-currency-code"
            maxLength={5}
            value={code}
            placeholder="مثال: EUR, TRY"
            onChange={(event) => typed('code', setCode)(event.target.value.toUpperCase())}
            dir="ltr"
          />,
          'code',
        )}
        {field(
          'رمز العرض *',
          <TextInput
            type="text"
            data-testid="new-currency-symbol"
            value={symbol}
            placeholder="مثال: €, ₺"
            onChange={(event) => typed('symbol', setSymbol)(event.target.value)}
          />,
          'symbol',
        )}
        {field(
          'الاسم بالعربية *',
          <TextInput
            type="text"
            data-testid="new-currency-name"
            value={nameArabic}
            placeholder="مثال: يورو أوروبي"
            onChange={(event) => typed('nameArabic', setNameArabic)(event.target.value)}
          />,
          'nameArabic',
        )}
        {field(
          'الاسم بالإنجليزية',
          <TextInput
            type="text"
            data-testid="new-currency-name-en"
            value={nameEnglish}
            placeholder="مثال: Euro"
            onChange={(event) => setNameEnglish(event.target.value)}
          />,
        )}
        {field(
          'الدقة العشرية',
          <Select
            data-testid="new-currency-precision"
            value={precision}
            onChange={(event) => setPrecision(Number(event.target.value))}
          >
            <option value={0}>0 (أرقام صحيحة)</option>
            <option value={2}>2 (خانتان عشريتان)</option>
            <option value={3}>3 (ثلاث خانات)</option>
          </Select>,
        )}
        {field(
          'سعر الصرف (1$ = ؟)',
          <NumberInput
            className="font-mono"
            data-testid="new-currency-rate"
            value={rate}
            placeholder="مثال: 0.92"
            onChange={(event) => typed('rate', setRate)(event.target.value)}
          />,
          'rate',
        )}
        <FormButtons className="col-span-2 mt-2 flex justify-end gap-2" submitLabel="حفظ وإضافة العملة" submitClass={BUTTON_DARK} busy={saving} onCancel={onClose} />
      </Form>
    </Dialog>
  );
}
