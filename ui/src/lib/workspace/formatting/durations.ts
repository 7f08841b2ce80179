// Time properties hold whole seconds; they show as hours:minutes:seconds.

export interface TimeParts {
	hours: number;
	minutes: number;
	seconds: number;
}

/** Negative or non-finite counts are 0; fractions are dropped. */
export const normalizeTimeSeconds = (seconds: unknown): number =>
	typeof seconds === 'number' && Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;

export function timePartsFromSeconds(seconds: number): TimeParts {
	const s = normalizeTimeSeconds(seconds);
	return { hours: Math.floor(s / 3600), minutes: Math.floor((s % 3600) / 60), seconds: s % 60 };
}

export const secondsFromTimeParts = (parts: Partial<TimeParts>): number =>
	normalizeTimeSeconds((parts.hours ?? 0) * 3600 + (parts.minutes ?? 0) * 60 + (parts.seconds ?? 0));

const pad = (n: number) => String(n).padStart(2, '0');

export function formatTimeValue(seconds: number): string {
	const p = timePartsFromSeconds(seconds);
	return `${pad(p.hours)}:${pad(p.minutes)}:${pad(p.seconds)}`;
}

/** Up to three ":" parts, digits only, seconds last; 60 or more seconds or minutes is no value. */
export function parseTimeValue(text: string): number | undefined {
	const trimmed = text.trim();
	if (trimmed === '') return 0;
	const parts = trimmed.split(':');
	if (parts.length > 3 || parts.some((p) => !/^\d+$/.test(p))) return undefined;
	const [seconds = 0, minutes = 0, hours = 0] = parts.map(Number).reverse();
	if (seconds >= 60 || (parts.length > 1 && minutes >= 60)) return undefined;
	return hours * 3600 + minutes * 60 + seconds;
}

/** A stopwatch's total: the base plus the whole seconds since it started (none while paused). */
export function stopwatchElapsedSeconds(baseSeconds: number, startedAtMs: number | null, nowMs: number): number {
	const base = normalizeTimeSeconds(baseSeconds);
	if (startedAtMs == null) return base;
	return base + Math.max(0, Math.floor((nowMs - startedAtMs) / 1000));
}
