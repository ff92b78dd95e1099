// How the signatures panel writes dates, algorithms and serial numbers.

const dash = '—';

// Dates as the signing code writes them: ISO 8601, with or without a time and an offset.
const isoDate = /^(\d{4})-(\d{2})-(\d{2})(?:[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?)?$/;

/** The moment the text names, or null when it is not a date this panel reads. */
function parseDate(text: string): Date | null {
  const match = isoDate.exec(text.trim());
  if (!match) return null;
  // A date without a time is a calendar day here, not midnight in UTC.
  const date = text.trim().length === 10 ? new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3])) : new Date(text.trim());
  return Number.isNaN(date.getTime()) ? null : date;
}

/** Day, month and year as 05/03/2024, in local time; an unreadable text is shown as it is. */
export function shortDate(value: string | null | undefined): string {
  if (!value) return dash;
  const date = parseDate(value);
  if (date === null) return value;
  return new Intl.DateTimeFormat('pt-PT', { day: '2-digit', month: '2-digit', year: 'numeric' }).format(date);
}

/** The Portuguese long form, such as 5 de março de 2024. */
export function longDate(value: string | null | undefined): string {
  if (!value) return dash;
  const date = parseDate(value);
  if (date === null) return value;
  try {
    return new Intl.DateTimeFormat('pt-PT', { day: 'numeric', month: 'long', year: 'numeric' }).format(date);
  } catch {
    return shortDate(value);
  }
}

/** The last part of an algorithm identifier, upper-cased: "…#rsa-sha256" gives RSA-SHA256. */
export function shortAlgorithm(value: string | null | undefined): string {
  if (!value) return dash;
  const cut = Math.max(value.lastIndexOf('/'), value.lastIndexOf('#'));
  return value.slice(cut + 1).toUpperCase();
}

/** A hexadecimal serial in byte pairs: "0a1b2c" gives "0a 1b 2c", "123" gives "01 23". */
export function groupedSerial(value: string | null | undefined): string {
  if (!value) return dash;
  const even = value.length % 2 === 1 ? `0${value}` : value;
  return (even.match(/../g) ?? []).join(' ');
}
