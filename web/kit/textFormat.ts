// Times and dates as the finance pages show them. A timestamp that cannot be
// read shows as it is stored (or empty), never as "Invalid Date", never a throw.

function readable(text: string | null | undefined): Date | undefined {
  if (typeof text !== 'string' || text === '') return undefined;
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? undefined : date;
}

/** Local time of day, two-digit hours and minutes, in the Arabic (Syria) format. */
export function auditTimeOfDay(timestamp: string | null | undefined): string {
  const date = readable(timestamp);
  if (!date) return timestamp ?? '';
  return date.toLocaleTimeString('ar-SY', { hour: '2-digit', minute: '2-digit' });
}

/** Local date and time in the Arabic (Syria) format. */
export function localDateTime(timestamp: string | null | undefined): string {
  const date = readable(timestamp);
  if (!date) return timestamp ?? '';
  return date.toLocaleString('ar-SY');
}
