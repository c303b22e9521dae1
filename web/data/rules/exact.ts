// Exact decimal arithmetic for money. Amounts and rates are read as the decimal
// numbers they were written as (a rate of 0.92 is 92/100, not the nearest binary
// fraction), computed as integer fractions and rounded once.

export interface Fraction {
  num: bigint;
  /** Always above 0. */
  den: bigint;
}

export function pow10(exponent: number): bigint {
  return 10n ** BigInt(exponent);
}

const DECIMAL = /^([+-]?)(\d*)(?:\.(\d*))?(?:e([+-]?\d+))?$/i;

/** A decimal text ("12", "-0.145", "1.5e3") as an exact fraction; undefined when it is not one. */
export function parseDecimal(text: string): Fraction | undefined {
  const match = DECIMAL.exec(text.trim());
  if (!match) return undefined;
  const [, sign = '', whole = '', fraction = '', exponentText] = match;
  if (whole === '' && fraction === '') return undefined;
  const exponent = (exponentText ? Number(exponentText) : 0) - fraction.length;
  if (!Number.isFinite(exponent) || Math.abs(exponent) > 400) return undefined;
  let num = BigInt(`${whole}${fraction}` || '0');
  if (sign === '-') num = -num;
  return exponent >= 0 ? { num: num * pow10(exponent), den: 1n } : { num, den: pow10(-exponent) };
}

/** A finite number as the decimal it prints as (its shortest round-trip form). */
export function fractionOf(value: number): Fraction {
  if (Number.isInteger(value) && Number.isSafeInteger(value)) return { num: BigInt(value), den: 1n };
  const parsed = Number.isFinite(value) ? parseDecimal(String(value)) : undefined;
  if (!parsed) throw new RangeError(`Not a finite number: ${value}`);
  return parsed;
}

export function multiply(a: Fraction, b: Fraction): Fraction {
  return { num: a.num * b.num, den: a.den * b.den };
}

/** a ÷ b; b must not be 0. */
export function divide(a: Fraction, b: Fraction): Fraction {
  if (b.num === 0n) throw new RangeError('Division by zero');
  const num = a.num * b.den;
  const den = a.den * b.num;
  return den < 0n ? { num: -num, den: -den } : { num, den };
}

function floorDiv(a: bigint, b: bigint): bigint {
  const q = a / b;
  return (a % b !== 0n && (a < 0n) !== (b < 0n)) ? q - 1n : q;
}

/** The nearest integer, halves upward (toward +∞, like Math.round). */
export function roundHalfUp(value: Fraction): bigint {
  return floorDiv(2n * value.num + value.den, 2n * value.den);
}

/** The decimal text of integer ÷ 10^places, exact ("-1234", 2 → "-12.34"). */
export function scaledIntegerText(integer: bigint, places: number): string {
  const negative = integer < 0n;
  const digits = (negative ? -integer : integer).toString();
  if (places <= 0) return `${negative ? '-' : ''}${digits}`;
  const padded = digits.padStart(places + 1, '0');
  const text = `${padded.slice(0, -places)}.${padded.slice(-places)}`;
  return negative ? `-${text}` : text;
}
