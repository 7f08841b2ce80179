// All-day Calendar values are stored as the UTC midnight of their calendar day, so a day reads
// the same in every time zone; values with a time are instants and pass unchanged.
const DAY = 86_400_000;

/** The UTC midnight of the calendar date that a local time falls on. */
export function localDateMsToUtcCivilMs(localMs: number): number {
	const d = new Date(localMs);
	return Date.UTC(d.getFullYear(), d.getMonth(), d.getDate());
}

/** The local midnight of the calendar date that a UTC time falls on. */
export function utcCivilMsToLocalDateMs(utcMs: number): number {
	const d = new Date(utcMs);
	return new Date(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate()).getTime();
}

export function calendarStoredEndpointToLocalMs(value: number | null | undefined, includeTime: boolean): number | undefined {
	if (value == null || !Number.isFinite(value)) return undefined;
	return includeTime ? value : utcCivilMsToLocalDateMs(value);
}

export function calendarEditorEndpointToStoredMs(value: number | null | undefined, includeTime: boolean): number | undefined {
	if (value == null || !Number.isFinite(value)) return undefined;
	return includeTime ? value : localDateMsToUtcCivilMs(value);
}

export const isCanonicalUtcCivilMs = (value: unknown): value is number =>
	typeof value === 'number' && Number.isFinite(value) && value % DAY === 0;
