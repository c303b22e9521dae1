// What the update dialog shows of a download in progress.
import { formatFileSize } from '../../data/news/updates';

/** Whole percent of the total, at most 100; undefined while the total is unknown or zero. */
export function downloadPercent(downloaded: number, total: number | undefined): number | undefined {
  if (total === undefined || !Number.isFinite(total) || total <= 0) return undefined;
  return Math.min(100, Math.round((downloaded / total) * 100));
}

/** "42% (1.2 م.ب / 3.0 م.ب)" with a known total, else the downloaded size alone. */
export function downloadProgressText(downloaded: number, total: number | undefined): string {
  const percent = downloadPercent(downloaded, total);
  if (percent === undefined) return formatFileSize(downloaded);
  return `${percent}% (${formatFileSize(downloaded)} / ${formatFileSize(total!)})`;
}

/** The text of a failure as the dialog shows it. */
export function updateFailureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string') return failure;
  if (failure && typeof failure === 'object' && typeof (failure as { message?: unknown }).message === 'string') {
    return (failure as { message: string }).message;
  }
  return 'خطأ غير معروف';
}
