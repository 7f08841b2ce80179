// Date "Display as" formats: ids, labels, formatting and the choice for an explorer column.
import type { ColumnDefinition } from '$lib/explorer/view-model/columns';

export const DATE_DISPLAY_FORMATS = [
	{ id: 'date-full', name: 'Full date' },
	{ id: 'date-long', name: 'Long date' },
	{ id: 'date-medium', name: 'Medium date' },
	{ id: 'date-short', name: 'Short date' },
	{ id: 'date-mdy', name: 'Month/Day/Year' },
	{ id: 'date-dmy', name: 'Day/Month/Year' },
	{ id: 'date-ymd', name: 'Year/Month/Day' },
	{ id: 'date-iso', name: 'ISO date' },
	{ id: 'relative', name: 'Relative' },
	{ id: 'datetime-iso', name: 'ISO date & time' }
] as const;

export type DateDisplayAsId = (typeof DATE_DISPLAY_FORMATS)[number]['id'];

const IDS = new Set<string>(DATE_DISPLAY_FORMATS.map((f) => f.id));
export const isDateDisplayAsId = (id: unknown): id is DateDisplayAsId => typeof id === 'string' && IDS.has(id);
export const hostDefaultDateDisplayAs = (includeTime: boolean): DateDisplayAsId => (includeTime ? 'date-medium' : 'date-short');

const pad = (n: number) => String(n).padStart(2, '0');
const DAY = 86_400_000;

function relative(ms: number, now: number): string {
	const d = ms - now;
	const abs = Math.abs(d);
	const rtf = new Intl.RelativeTimeFormat(undefined, { numeric: 'auto' });
	// Halves round away from zero in both directions: 36 hours ago is two days ago.
	const units = (size: number) => Math.sign(d) * Math.round(abs / size) || 0;
	if (abs < 60_000) return rtf.format(units(1000), 'second');
	if (abs < 3_600_000) return rtf.format(units(60_000), 'minute');
	if (abs < DAY) return rtf.format(units(3_600_000), 'hour');
	if (abs < 30 * DAY) return rtf.format(units(DAY), 'day');
	if (abs < 365 * DAY) return rtf.format(units(30 * DAY), 'month');
	return rtf.format(units(365 * DAY), 'year');
}

// Formatters are made once: toLocaleDateString with options builds one on every call.
const FORMAT_OPTIONS = {
	full: { year: 'numeric', month: 'long', day: 'numeric' },
	long: { weekday: 'long', year: 'numeric', month: 'long', day: 'numeric' },
	medium: { year: 'numeric', month: 'short', day: 'numeric' },
	short: { year: 'numeric', month: 'numeric', day: 'numeric' },
	time: { hour: '2-digit', minute: '2-digit' }
} satisfies Record<string, Intl.DateTimeFormatOptions>;
const formatters = new Map<keyof typeof FORMAT_OPTIONS, Intl.DateTimeFormat>();
const formatWith = (kind: keyof typeof FORMAT_OPTIONS, date: Date) => {
	let f = formatters.get(kind);
	if (!f) formatters.set(kind, (f = new Intl.DateTimeFormat(undefined, FORMAT_OPTIONS[kind])));
	return f.format(date);
};

function dateOnly(date: Date, id: DateDisplayAsId): string {
	const [y, m, d] = [date.getFullYear(), date.getMonth() + 1, date.getDate()];
	switch (id) {
		case 'date-full':
			return formatWith('full', date);
		case 'date-long':
			return formatWith('long', date);
		case 'date-medium':
			return formatWith('medium', date);
		case 'date-mdy':
			return `${m}/${d}/${y}`;
		case 'date-dmy':
			return `${d}/${m}/${y}`;
		case 'date-ymd':
			return `${y}/${m}/${d}`;
		default:
			return formatWith('short', date);
	}
}

/** A time in one display format; an unknown id uses the host default, bad input gives "". */
export function formatDateRawValue(ms: number | null | undefined, formatId: string | null | undefined, options: { includeTime?: boolean; nowMs?: number } = {}): string {
	if (typeof ms !== 'number' || !Number.isFinite(ms)) return '';
	const includeTime = !!options.includeTime;
	const id = isDateDisplayAsId(formatId) ? formatId : hostDefaultDateDisplayAs(includeTime);
	try {
		const date = new Date(ms);
		if (Number.isNaN(date.getTime())) return '';
		if (id === 'relative') return relative(ms, options.nowMs ?? Date.now());
		if (id === 'datetime-iso') return date.toISOString();
		if (id === 'date-iso') return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
		const text = dateOnly(date, id);
		return includeTime ? `${text}, ${formatWith('time', date)}` : text;
	} catch {
		return '';
	}
}

export interface DateDisplayAsOption {
	id: DateDisplayAsId;
	/** Today's date in that format. */
	label: string;
	description: string;
}

export function listDateDisplayAsOptions(options: { includeTime?: boolean; nowMs?: number } = {}): DateDisplayAsOption[] {
	const now = options.nowMs ?? Date.now();
	return DATE_DISPLAY_FORMATS.map((f) => ({
		id: f.id,
		label: formatDateRawValue(now, f.id, { includeTime: options.includeTime, nowMs: now }),
		description: f.name
	}));
}

/** The first valid id of: the override, the property's default, the file-metadata default, the host default. */
export function resolveEffectiveDisplayAs(input: {
	overrideId?: string | null;
	propertyDefaultId?: string | null;
	fileMetadataDefaultId?: string | null;
	includeTime: boolean;
}): DateDisplayAsId {
	for (const id of [input.overrideId, input.propertyDefaultId, input.fileMetadataDefaultId]) if (isDateDisplayAsId(id)) return id;
	return hostDefaultDateDisplayAs(input.includeTime);
}

const propertyDisplayAs = (column: ColumnDefinition) =>
	(column.property as { config?: { displayAs?: unknown } } | undefined)?.config?.displayAs as string | undefined;

/** A column's date format in the explorer: the saved view's override, then the property, then the preference. */
export function resolveExplorerDateDisplayAs(
	column: ColumnDefinition,
	savedView: { displayAsOverrides?: Record<string, string> } | null | undefined,
	includeTime: boolean,
	fileMetadataDefaults: Readonly<Record<string, string>> = {}
): DateDisplayAsId {
	return resolveEffectiveDisplayAs({
		overrideId: savedView?.displayAsOverrides?.[column.id],
		propertyDefaultId: propertyDisplayAs(column),
		fileMetadataDefaultId: column.property ? undefined : fileMetadataDefaults[column.id],
		includeTime
	});
}

/** Renders dates, or holds a date or calendar property, a date rollup or a date metadata field. */
export function columnIsDateTyped(column: ColumnDefinition): boolean {
	if (column.render === 'date') return true;
	const p = column.property;
	if (p && (p.type === 'date' || p.type === 'calendar' || (p.type === 'rollup' && p.rollupOutputType === 'date'))) return true;
	return column.metadata?.fieldType === 'date';
}

/** The fixed format of date editors and filters: the locale's default date, plus the time when asked. */
export function formatDateEditorValue(ms: number | null | undefined, includeTime: boolean): string {
	if (typeof ms !== 'number' || !Number.isFinite(ms)) return '';
	try {
		const date = new Date(ms);
		const text = formatWith('short', date);
		return includeTime ? `${text}, ${formatWith('time', date)}` : text;
	} catch {
		return '';
	}
}

/** Page, preview and inspector surfaces: the explorer's order without a saved-view override. */
export const resolveDefaultDateDisplayAs = (
	propertyDefaultId: string | null | undefined,
	includeTime: boolean,
	fileMetadataDefaultId?: string | null
): DateDisplayAsId => resolveEffectiveDisplayAs({ propertyDefaultId, fileMetadataDefaultId, includeTime });
