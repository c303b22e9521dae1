// The line above the header that offers a newer version until the user puts it off.
import { useApp } from '../../data/store/useApp';
import { APP_TITLE } from '../branding';

export function UpdateBanner() {
  const { updateAvailable, updateDismissedVersion, openUpdate, dismissUpdate } = useApp();
  if (!updateAvailable || updateAvailable.version === updateDismissedVersion) return null;
  return (
    <div
      className="flex flex-wrap items-center justify-between gap-2 bg-gradient-to-l from-blue-700 to-indigo-600 px-4 py-2 text-sm text-white print:hidden"
      data-testid="update-banner"
    >
      <p>
        ✨ يتوفر إصدار جديد من {APP_TITLE}:{' '}
        <bdi dir="ltr" className="font-bold">
          {updateAvailable.version}
        </bdi>
      </p>
      <div className="flex gap-2">
        <button type="button" onClick={openUpdate} className="rounded-lg bg-white px-3 py-1 font-bold text-blue-700 hover:bg-blue-50">
          التفاصيل والتثبيت
        </button>
        <button type="button" onClick={() => void dismissUpdate()} className="rounded-lg px-3 py-1 text-white/90 hover:bg-white/15">
          لاحقاً
        </button>
      </div>
    </div>
  );
}
