// Values on their way to and from the SQL bridge.
import { JSON_COLUMNS, type DbRow } from '../types';

const JSON_COLUMN_SET: ReadonlySet<string> = new Set(JSON_COLUMNS);

/** A parameter as sent: missing → null, object or list → its compact JSON text, the rest unchanged. */
export function serializeValue(value: unknown): unknown {
  if (value === undefined || value === null) return null;
  if (typeof value === 'object') return JSON.stringify(value);
  return value;
}

/**
 * A row as the page uses it. JSON columns holding text are parsed back (text that
 * does not parse stays text). The bridge parses any text shaped like a JSON object
 * or list in every column, so other columns get such values back as their JSON
 * text: a note "[1]" stays a note.
 */
export function parseRow<T = DbRow>(row: DbRow): T {
  return parseRowInPlace<T>({ ...row });
}

/** As `parseRow`, changing the given row itself: for rows just parsed from the bridge, which nobody else holds. */
export function parseRowInPlace<T = DbRow>(row: DbRow): T {
  for (const column in row) {
    const value = row[column];
    if (JSON_COLUMN_SET.has(column)) {
      // Empty text never parses; skipping it spares a thrown error per row
      // (most rows of a large audit log carry no previous or no new data).
      if (typeof value === 'string' && value !== '') {
        try {
          row[column] = JSON.parse(value);
        } catch {
          // not JSON: keep the text
        }
      }
    } else if (value !== null && typeof value === 'object') {
      row[column] = JSON.stringify(value);
    }
  }
  return row as T;
}
