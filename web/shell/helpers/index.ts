// Helpers every screen shares: host detection, backup files, external links,
// help and PIN digests.
export { isDesktopHost } from '../../data/host';
export { backupFileName, saveBackupFile, type SaveResult } from './backupFile';
export { ONLINE_HELP_BASE_URL, openExternal, openHelp, openHelpIndex } from './external';
export { HelpButton, type HelpButtonProps } from './HelpButton';
export { formatErrorMessage } from './errorMessage';
export { hashPin, isPinHash, verifyPin } from './pin';
