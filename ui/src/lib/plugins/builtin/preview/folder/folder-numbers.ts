// How the folder statistics read: compact counts, sizes in powers of 1024, short dates.
export function formatCompactCount(n: number): string {
	if (!Number.isFinite(n)) return '0';
	if (n >= 1_000_000) return `${(n / 1_000_000).toFixed(1)}M`;
	if (n >= 1_000) return `${(n / 1_000).toFixed(1)}K`;
	return String(n);
}

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

export function formatFolderSize(bytes: number): string {
	if (!Number.isFinite(bytes) || bytes <= 0) return '0 B';
	let value = bytes;
	let unit = 0;
	while (value >= 1024 && unit < UNITS.length - 1) {
		value /= 1024;
		unit += 1;
	}
	return `${value.toFixed(1).replace(/\.0$/, '')} ${UNITS[unit]}`;
}

/** Seconds since the epoch as a local date ("Mar 5, 2024" in English); "-" when absent. */
export function formatFolderDate(seconds: number | null | undefined, locale?: string): string {
	if (seconds === null || seconds === undefined || !Number.isFinite(seconds)) return '-';
	return new Date(seconds * 1000).toLocaleDateString(locale, { year: 'numeric', month: 'short', day: 'numeric' });
}

export const formatPercent = (n: number) => `${(Number.isFinite(n) ? n : 0).toFixed(1)}%`;

/** The folder icon's edge in a tile: 78 % of it, at least 24 and at most the edge less 8 pixels. */
export const folderIconEdge = (edge: number | undefined) => {
	const e = edge && edge > 0 ? edge : 128;
	return Math.round(Math.min(Math.max(e * 0.78, 24), e - 8));
};
