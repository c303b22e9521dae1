import { describe, expect, test } from 'vitest';
import { downloadPercent, downloadProgressText, updateFailureText } from './updateProgress';

describe('download progress', () => {
  test.each([
    [0, 3000, 0, '0% (0 بايت / 3 ك.ب)'],
    [1000, 3000, 33, '33% (1000 بايت / 3 ك.ب)'],
    [2999, 3000, 100, '100% (3 ك.ب / 3 ك.ب)'],
    [1_572_864, 3_145_728, 50, '50% (1.5 م.ب / 3.0 م.ب)'],
    [5000, 3000, 100, '100% (5 ك.ب / 3 ك.ب)'],
    [1500, undefined, undefined, '1 ك.ب'],
    [1500, 0, undefined, '1 ك.ب'],
    [0, undefined, undefined, '0 بايت'],
  ])('%d of %s', (downloaded, total, percent, text) => {
    expect(downloadPercent(downloaded, total)).toBe(percent);
    expect(downloadProgressText(downloaded, total)).toBe(text);
  });
});

describe('updateFailureText', () => {
  test.each([
    [new Error('signature mismatch'), 'signature mismatch'],
    ['connection reset', 'connection reset'],
    [{ message: 'from the host' }, 'from the host'],
    [undefined, 'خطأ غير معروف'],
    [42, 'خطأ غير معروف'],
  ])('%j', (failure, text) => {
    expect(updateFailureText(failure)).toBe(text);
  });
});
