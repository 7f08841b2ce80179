// Reading and presenting the core's raw metadata strings.

const escapeHtml = (text: string) =>
	text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

/** The value's text in a semibold span, escaped. */
export const formatMetadataSemiboldHtml = (value: unknown) =>
	`<span class="font-semibold text-txt-secondary">${escapeHtml(String(value))}</span>`;

const SIZE_UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

function splitFileSize(bytes: number): [string, string] {
	if (!(bytes > 0)) return ['0', 'B'];
	let exp = 0;
	while (exp < SIZE_UNITS.length - 1 && bytes >= 1024 ** (exp + 1)) exp++;
	const value = Math.round((bytes / 1024 ** exp) * 10) / 10;
	return [value.toFixed(1).replace(/\.0$/, ''), SIZE_UNITS[exp]];
}

/** "0 B", "1.5 KB", "3 MB"; TB is the largest unit. */
export function formatFileSize(bytes: number): string {
	const [value, unit] = splitFileSize(bytes);
	return `${value} ${unit}`;
}

export function formatFileSizeHtml(bytes: number): string {
	const [value, unit] = splitFileSize(bytes);
	return `<span class="font-medium text-txt-secondary">${value}</span><span class="text-txt-tertiary"> ${unit}</span>`;
}

/** The raw text as a finite number; nothing for blank or non-numeric text. */
export function numericMetadataValue(raw: string | undefined): number | undefined {
	if (raw === undefined || raw.trim() === '') return undefined;
	const n = Number(raw.trim());
	return Number.isFinite(n) ? n : undefined;
}

const EXIF_DATE = /^(\d{4}):(\d{2}):(\d{2})[ T](\d{2}):(\d{2}):(\d{2})/;

/** Milliseconds since the epoch from a number, a numeric text, an EXIF "YYYY:MM:DD HH:MM:SS" or any date text. */
export function parseMetadataDateToMs(raw: unknown): number | undefined {
	if (typeof raw === 'number') return Number.isFinite(raw) ? raw : undefined;
	if (typeof raw !== 'string') return undefined;
	const text = raw.trim();
	if (text === '') return undefined;
	const n = Number(text);
	if (Number.isFinite(n)) return n;
	const exif = EXIF_DATE.exec(text);
	if (exif) {
		const [y, mo, d, h, mi, s] = exif.slice(1).map(Number);
		const ms = new Date(y, mo - 1, d, h, mi, s).getTime();
		return Number.isFinite(ms) ? ms : undefined;
	}
	const parsed = Date.parse(text);
	return Number.isFinite(parsed) ? parsed : undefined;
}
