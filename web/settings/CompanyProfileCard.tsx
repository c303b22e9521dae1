// The business's name, address and contact, read and written as settings.
import { Building2, PlayCircle } from 'lucide-react';
import { useState } from 'react';
import type { StorageAdapter } from '../data/storage/adapter';
import { useToast } from '../data/toast/toastContext';
import { BUTTON_DARK, BUTTON_QUIET, Field, TextInput } from '../kit';
import { Card } from './Card';

export interface CompanyProfile {
  company_name: string;
  company_address: string;
  company_phone: string;
}

/** In the order they are read and written. */
export const PROFILE_KEYS = ['company_name', 'company_address', 'company_phone'] as const;

export const TEXT_PROFILE_SAVED = 'تم حفظ إعدادات الملف التعريفي للشركة بنجاح — ستظهر في التقارير الطباعية.';
export const TEXT_PROFILE_FAILED = 'فشل حفظ الإعدادات.';

const FIELDS: readonly { key: keyof CompanyProfile; label: string; placeholder: string; mono?: boolean }[] = [
  { key: 'company_name', label: 'اسم المؤسسة/المالك', placeholder: 'مثال: مركز الشهباء للخدمات التقنية' },
  { key: 'company_address', label: 'العنوان الرئيسي', placeholder: 'مثال: حلب - شارع النيل' },
  { key: 'company_phone', label: 'هاتف التواصل أو الإيميل', placeholder: '+963 9xx xxx xxx', mono: true },
];

export interface CompanyProfileCardProps {
  storage: StorageAdapter;
  profile: CompanyProfile;
  onChange: (profile: CompanyProfile) => void;
  onOpenOnboarding?: (() => void) | undefined;
}

export function CompanyProfileCard({ storage, profile, onChange, onOpenOnboarding }: CompanyProfileCardProps) {
  const { showToast } = useToast();
  const [saving, setSaving] = useState(false);

  const save = async () => {
    setSaving(true);
    try {
      // As typed, not trimmed; a key written before a failure stays written.
      for (const key of PROFILE_KEYS) await storage.setSetting(key, profile[key]);
      showToast(TEXT_PROFILE_SAVED, 'success');
    } catch (failure) {
      console.error('Saving the company profile failed', failure);
      showToast(TEXT_PROFILE_FAILED, 'error');
    } finally {
      setSaving(false);
    }
  };

  return (
    <Card title="بيانات الملف التعريفي للشركة" icon={<Building2 className="h-5 w-5 text-amber-600" aria-hidden />} testId="card-profile">
      <p className="mb-3 text-xs text-slate-500">يظهر اسم المنشأة في شاشة الافتتاح والتقارير الطباعية.</p>
      <div className="flex flex-col gap-3">
        {FIELDS.map((field) => (
          <Field key={field.key} label={field.label}>
            <TextInput
              className={field.mono ? 'font-mono' : ''}
              type="text"
              data-testid={`profile-${field.key}`}
              value={profile[field.key]}
              placeholder={field.placeholder}
              onChange={(event) => onChange({ ...profile, [field.key]: event.target.value })}
              dir={field.mono ? 'ltr' : undefined}
            />
          </Field>
        ))}
      </div>
      <div className="mt-auto flex flex-col gap-2 pt-4">
        <button type="button" className={BUTTON_DARK} disabled={saving} onClick={() => void save()}>
          حفظ الملف التعريفي
        </button>
        {onOpenOnboarding && (
          <button type="button" className={BUTTON_QUIET} onClick={onOpenOnboarding}>
            <PlayCircle className="h-4 w-4" aria-hidden />
            إعادة الجولة التعريفية بالتطبيق
          </button>
        )}
      </div>
    </Card>
  );
}
