// Asking the desktop shell's update facility for an update and installing it.
import { errorText, isDesktopHost, updater, type HostUpdate, type UpdateProgressEvent } from '../host';
import type { UpdateCheckResult, UpdateProgress } from './types';

export const TEXT_UPDATE_NOT_IN_BROWSER = 'بيئة التطوير في المتصفح لا تدعم التحديث';

export interface UpdateCheckOptions {
  inDesktopHost?: boolean;
  check?: () => Promise<HostUpdate | null>;
}

function textOr(value: unknown, fallback: string): string {
  return typeof value === 'string' ? value : fallback;
}

/** Never fails: a failure is answered as { kind: 'failed', reason }. */
export async function runUpdateCheck(options: UpdateCheckOptions = {}): Promise<UpdateCheckResult> {
  if (!(options.inDesktopHost ?? isDesktopHost())) return { kind: 'failed', reason: TEXT_UPDATE_NOT_IN_BROWSER };
  try {
    const update = await (options.check ?? updater.check)();
    if (!update) return { kind: 'up-to-date' };
    return {
      kind: 'available',
      info: {
        version: textOr(update.version, ''),
        current: textOr(update.currentVersion, ''),
        notes: textOr(update.body, ''),
        date: textOr(update.date, ''),
      },
      raw: update,
    };
  } catch (error) {
    return { kind: 'failed', reason: errorText(error) };
  }
}

function finiteNumber(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) ? value : undefined;
}

/** Downloads and installs the offered update, reporting bytes so far and the total when known. Failures reach the caller. */
export async function installUpdate(update: HostUpdate, onProgress: UpdateProgress): Promise<void> {
  let total: number | undefined;
  let downloaded = 0;
  await update.downloadAndInstall((event: UpdateProgressEvent) => {
    switch (event.event) {
      case 'Started':
        total = finiteNumber(event.data?.contentLength);
        downloaded = 0;
        onProgress(0, total);
        break;
      case 'Progress':
        downloaded += finiteNumber(event.data?.chunkLength) ?? 0;
        onProgress(downloaded, total);
        break;
      case 'Finished':
        if (total !== undefined) onProgress(total, total);
        break;
    }
  });
}

/** "1.5 م.ب", "2 ك.ب" or "1023 بايت". */
export function formatFileSize(bytes: number): string {
  if (bytes >= 1_048_576) return `${(bytes / 1_048_576).toFixed(1)} م.ب`;
  if (bytes >= 1024) return `${Math.round(bytes / 1024)} ك.ب`;
  return `${bytes} بايت`;
}
