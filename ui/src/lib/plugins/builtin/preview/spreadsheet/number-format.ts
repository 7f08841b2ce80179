// A workbook cell as its number format shows it, and typed text stored as the kind of value the
// cell's format holds: dates and times as serial numbers, percentages as fractions, currency and
// thousands as plain numbers. The formats are worked by SheetJS's format engine.

/** The format engine's two calls this module uses. */
export interface FormatEngine {
	format(format: string, value: number, options?: { date1904?: boolean }): string;
	is_date(format: string): boolean;
}

const DAY_MS = 86_400_000;
const EPOCH_1900 = Date.UTC(1899, 11, 30);
// The 1904 date system counts from 1904-01-01: 1462 days later.
const DAYS_1904 = 1462;

const isGeneral = (format: string | undefined): format is undefined => !format || format.toLowerCase() === 'general' || format === '@';

/** A date's serial number in the workbook's date system (exceljs gives dates as UTC instants). */
export function dateSerial(date: Date, date1904 = false): number {
	return (date.getTime() - EPOCH_1900) / DAY_MS - (date1904 ? DAYS_1904 : 0);
}

/** The text `value` shows in a cell of `format`; null where the format adds nothing (General, text, or no number). */
export function formattedCellText(engine: FormatEngine, value: unknown, format: string | undefined, date1904 = false): string | null {
	if (isGeneral(format)) return null;
	let serial: number;
	if (value instanceof Date) serial = dateSerial(value, date1904);
	else if (typeof value === 'number' && Number.isFinite(value)) serial = value;
	else return null;
	try {
		return engine.format(format, serial, { date1904 });
	} catch {
		return null;
	}
}

const NUMBER = /^(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/;
const GROUPED = /^\d{1,3}(,\d{3})+(\.\d*)?$/;
const ISO_DATE = /^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}(?:\.\d+)?))?)?$/;
const US_DATE = /^(\d{1,2})\/(\d{1,2})\/(\d{4})(?: (\d{1,2}):(\d{2})(?::(\d{2}(?:\.\d+)?))?)?$/;
const TIME = /^(\d{1,2}):(\d{2})(?::(\d{2}(?:\.\d+)?))?\s*([AaPp][Mm])?$/;

/** A plain number with its sign, grouping, currency sign or accounting parentheses taken off; null when it is none. */
function numberOf(text: string): number | null {
	let t = text.trim();
	let sign = 1;
	if (/^\(.*\)$/.test(t)) {
		sign = -1;
		t = t.slice(1, -1).trim();
	}
	if (t.startsWith('-')) {
		sign = -sign;
		t = t.slice(1).trim();
	} else if (t.startsWith('+')) t = t.slice(1).trim();
	t = t.replace(/^[$€£¥]\s*/, '').replace(/\s*[$€£¥]$/, '');
	if (GROUPED.test(t)) t = t.replaceAll(',', '');
	if (!NUMBER.test(t)) return null;
	const n = Number(t);
	return Number.isFinite(n) ? sign * n : null;
}

function dayFraction(hours: string | undefined, minutes: string | undefined, seconds: string | undefined): number | null {
	if (hours === undefined) return 0;
	const h = Number(hours);
	const m = Number(minutes);
	const s = seconds === undefined ? 0 : Number(seconds);
	if (h > 23 || m > 59 || s >= 60) return null;
	return (h * 3600 + m * 60 + s) / 86_400;
}

function dateValue(year: number, month: number, day: number): number | null {
	const ms = Date.UTC(year, month - 1, day);
	const back = new Date(ms);
	if (back.getUTCFullYear() !== year || back.getUTCMonth() !== month - 1 || back.getUTCDate() !== day) return null;
	return (ms - EPOCH_1900) / DAY_MS;
}

/** The serial number of a typed date, date and time, or time; null when the text is none. */
export function typedDateSerial(text: string, date1904 = false): number | null {
	const t = text.trim();
	const shift = date1904 ? DAYS_1904 : 0;
	let m = ISO_DATE.exec(t);
	if (m) {
		const day = dateValue(Number(m[1]), Number(m[2]), Number(m[3]));
		const time = dayFraction(m[4], m[5], m[6]);
		return day === null || time === null ? null : day + time - shift;
	}
	m = US_DATE.exec(t);
	if (m) {
		const day = dateValue(Number(m[3]), Number(m[1]), Number(m[2]));
		const time = dayFraction(m[4], m[5], m[6]);
		return day === null || time === null ? null : day + time - shift;
	}
	m = TIME.exec(t);
	if (m) {
		let hours = Number(m[1]);
		const half = m[4]?.toLowerCase();
		if (half) {
			if (hours < 1 || hours > 12) return null;
			hours = (hours % 12) + (half === 'pm' ? 12 : 0);
		}
		return dayFraction(String(hours), m[2], m[3]);
	}
	return null;
}

/**
 * Typed text as the value a workbook stores: empty clears the cell; in a date or time cell a
 * typed date or time is its serial number; "6%" is 0.06; "$1,234.50" and "(12)" are numbers;
 * anything else stays text.
 */
export function typedCellValue(engine: FormatEngine | null, text: string, format: string | undefined, date1904 = false): string | number | null {
	if (text === '') return null;
	const trimmed = text.trim();
	if (engine && !isGeneral(format) && engine.is_date(format)) {
		const serial = typedDateSerial(trimmed, date1904);
		if (serial !== null) return serial;
	}
	if (trimmed.endsWith('%')) {
		const n = numberOf(trimmed.slice(0, -1));
		if (n !== null) return n / 100;
	}
	const n = numberOf(trimmed);
	return n === null ? text : n;
}
