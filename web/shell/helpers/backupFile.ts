// Saving a JSON backup file: the native save dialog and `save_text_file` inside
// the desktop host, a browser download anywhere else.
import { dialog, getBridge, invoke } from '../../data/host';
import { todayUtc } from '../../data/rules/dates';

export type SaveResult = { status: 'saved'; path?: string } | { status: 'cancelled' };

export const SAVE_DIALOG_TITLE = 'حفظ النسخة الاحتياطية - زلفورا';
export const BACKUP_FILTER_NAME = 'ملف نسخة احتياطية (JSON)';

/** "zelvora_backup_YYYY-MM-DD.json" with today's UTC date. */
export function backupFileName(): string {
  return `zelvora_backup_${todayUtc()}.json`;
}

/**
 * Saves the text under a name the user picks (desktop) or as a download
 * (browser). A cancelled dialog answers `cancelled`; a failed write fails with
 * the host's error, so a file that was not written is never reported saved.
 */
export async function saveBackupFile(text: string, suggestedName: string): Promise<SaveResult> {
  const bridge = getBridge();
  if (bridge && bridge.dialog && typeof bridge.dialog.save === 'function') {
    const chosen = await dialog.save({
      title: SAVE_DIALOG_TITLE,
      defaultPath: suggestedName,
      filters: [{ name: BACKUP_FILTER_NAME, extensions: ['json'] }],
    });
    if (typeof chosen !== 'string' || chosen === '') return { status: 'cancelled' };
    await invoke('save_text_file', { path: chosen, content: text });
    return { status: 'saved', path: chosen };
  }
  downloadText(text, suggestedName);
  return { status: 'saved' };
}

function downloadText(text: string, fileName: string): void {
  const blob = new Blob([text], { type: 'application/json' });
  const url = URL.createObjectURL(blob);
  try {
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
  } finally {
    URL.revokeObjectURL(url);
  }
}
