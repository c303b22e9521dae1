// JSON backup files: the whole-database document, checked on its way in, with a
// snapshot of the current data that is put back when the import fails.
import { z } from 'zod';
import { errorText, isDesktopHost } from '../host';
import { APP_NAMES_ACCEPTED_FOR_IMPORT, storedText, type StorageAdapter } from '../storage/adapter';
import { BACKUP_REQUIRED_LISTS, type BackupDocument, type BackupList, type LogAudit, type ToastType } from '../types';

export { BACKUP_REQUIRED_LISTS };

const list = z.array(z.unknown());

const dataSchema = z.object({
  ...(Object.fromEntries(BACKUP_REQUIRED_LISTS.map((name) => [name, list])) as Record<BackupList, typeof list>),
  exchangeRateHistory: list.optional(),
});

/**
 * What an imported document must look like. Keys it does not name are dropped,
 * so the `users` and `application_settings` lists of a desktop export never
 * reach the import; list elements are not examined.
 */
export const backupFileSchema = z.object({
  appName: z.literal(APP_NAMES_ACCEPTED_FOR_IMPORT),
  appVersion: z.string(),
  schemaVersion: z.unknown().optional().transform(storedText),
  exportedAt: z.string(),
  recordCounts: z.record(z.string(), z.number()),
  checksum: z.string(),
  data: dataSchema,
});

export type BackupFile = z.output<typeof backupFileSchema>;

export const TEXT_EXPORT_FAILED = 'حدث خطأ أثناء استخراج ملف النسخ الاحتياطي.';
export const TEXT_NOT_JSON = 'فشل الاستعادة: الملف لا يحتوي على كود JSON صحيح ومقروء.';
export const TEXT_BAD_STRUCTURE = 'فشل الاستعادة: بنية ملف الـ JSON غير متوافقة أو تالفة.';
export const TEXT_IMPORT_ROLLED_BACK =
  'فشل الاستيراد في مرحلة دمج الجداول. تم التراجع التام واستعادة وضعك الحالي بأمان.';
export const TEXT_IMPORT_DONE = 'تم استعادة النسخة الاحتياطية وتحديث كافة السجلات والعمليات بنجاح!';
export const TEXT_SNAPSHOT_FAILED =
  'فشل الاستعادة: تعذر أخذ نسخة مؤقتة من بياناتك الحالية قبل الاستيراد، فلم يُستورد شيء وبقيت بياناتك كما هي. الخطأ: ';
export const TEXT_ROLLBACK_FAILED =
  'فشل الاستيراد، وتعذر أيضاً التراجع التلقائي إلى بياناتك السابقة، فقد لا تطابق البيانات الحالية وضعك قبل الاستيراد. خطأ التراجع: ';
export const TEXT_NOTHING_CHANGED =
  'فشل الاستيراد قبل أن يبدأ: تعذر أخذ نسخة أمان من قاعدة البيانات، فلم يُغيَّر شيء وبقيت بياناتك كما هي. الخطأ: ';
/** The desktop import's answer when it could not write its safety copy; it then changed nothing. */
const SAFETY_COPY_FAILURE_PREFIX = 'Failed to create backup at ';

function isSafetyCopyFailure(error: unknown): boolean {
  return errorText(error).startsWith(SAFETY_COPY_FAILURE_PREFIX);
}
/** Where the desktop import keeps its copy of the database taken before it changed anything. */
export const TEXT_SAFETY_COPY_HINT =
  ' نسخة الأمان التي أُخذت تلقائياً قبل الاستيراد محفوظة في مجلد البيانات (Data) باسم يبدأ بـ backup_pre_import_ ويليه تاريخ الاستيراد ووقته، فلا تحذفها.';

export const EXPORT_AUDIT_LABEL = 'تصدير نسخة احتياطية للبيانات';
export const IMPORT_AUDIT_LABEL = 'استعادة نسخة احتياطية للبيانات';
export const IMPORT_AUDIT_NOTE = 'تم استيراد نسخة احتياطية خارجية بنجاح وتحميل البيانات.';

/** The pieces of the store that export and import work with. */
export interface BackupStore {
  adapter: StorageAdapter;
  logAudit: LogAudit;
  /** Reloads every list; reports its own failure. */
  refreshAllData(): Promise<void>;
  showToast(message: string, type: ToastType, duration?: number): void;
  setLoading?(loading: boolean): void;
  /** Whether the desktop host (and so its pre-import safety copy) is there; read from the page when left out. */
  inDesktopHost?: boolean;
}

/** The current whole-database document as JSON text (two-space indent). Fails after its own toast. */
export async function exportBackup(store: BackupStore): Promise<string> {
  try {
    const document = await store.adapter.exportAll();
    // Written after the export, so this file does not hold it; the next one will.
    await store.logAudit('backup_exported', 'database', 'backup', EXPORT_AUDIT_LABEL);
    return JSON.stringify(document, null, 2);
  } catch (error) {
    console.error('Backup export failed', error);
    store.showToast(TEXT_EXPORT_FAILED, 'error');
    throw error;
  }
}

/**
 * Replaces the current data by a backup file's. Answers true when it did, false
 * otherwise (after a toast saying why); never fails towards the caller.
 */
export async function importBackup(store: BackupStore, fileText: string): Promise<boolean> {
  store.setLoading?.(true);
  try {
    let parsed: unknown;
    try {
      parsed = JSON.parse(fileText);
    } catch (error) {
      console.error('Parsing JSON failed', error);
      store.showToast(TEXT_NOT_JSON, 'error');
      return false;
    }

    const checked = backupFileSchema.safeParse(parsed);
    if (!checked.success) {
      console.error('Validation errors:', checked.error.issues);
      store.showToast(TEXT_BAD_STRUCTURE, 'error');
      return false;
    }
    const document = checked.data as unknown as BackupDocument;

    // The whole current database, users and settings included, kept in memory
    // until this call ends.
    let snapshot: BackupDocument;
    try {
      snapshot = await store.adapter.exportAll();
    } catch (error) {
      console.error('Backup snapshot failed', error);
      store.showToast(TEXT_SNAPSHOT_FAILED + errorText(error), 'error');
      return false;
    }

    try {
      await store.adapter.importAll(document);
    } catch (importError) {
      try {
        await store.adapter.importAll(snapshot);
      } catch (rollbackError) {
        console.error('Backup roll-back failed', rollbackError);
        // Neither attempt got past its safety copy, so neither wrote anything.
        if (isSafetyCopyFailure(importError) && isSafetyCopyFailure(rollbackError)) {
          store.showToast(TEXT_NOTHING_CHANGED + errorText(importError), 'error', 0);
          return false;
        }
        const inHost = store.inDesktopHost ?? isDesktopHost();
        // Stays until closed: the user needs the copy's name.
        store.showToast(TEXT_ROLLBACK_FAILED + errorText(rollbackError) + (inHost ? TEXT_SAFETY_COPY_HINT : ''), 'error', 0);
        return false;
      }
      store.showToast(TEXT_IMPORT_ROLLED_BACK, 'error');
      return false;
    }

    // The data is in: what follows reports its own failures and never turns this into a failed import.
    try {
      await store.logAudit('backup_restored', 'database', 'restore', IMPORT_AUDIT_LABEL, IMPORT_AUDIT_NOTE);
    } catch (error) {
      console.error('Audit logger failed', error);
    }
    try {
      await store.refreshAllData();
    } catch (error) {
      console.error('Failed to load database content', error);
    }
    store.showToast(TEXT_IMPORT_DONE, 'success');
    return true;
  } finally {
    store.setLoading?.(false);
  }
}
