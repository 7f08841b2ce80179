// How a recent item reads in the list.

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** "Just now", "5m ago", "3h ago", "2d ago", else the date in the locale. */
export function recentAge(accessedAt: number, now: number, locale?: string): string {
	const age = now - accessedAt;
	if (age < MINUTE) return 'Just now';
	if (age < HOUR) return `${Math.floor(age / MINUTE)}m ago`;
	if (age < DAY) return `${Math.floor(age / HOUR)}h ago`;
	if (age < 7 * DAY) return `${Math.floor(age / DAY)}d ago`;
	return new Date(accessedAt).toLocaleDateString(locale);
}

/** The last component and its parent folder, split at backslashes when the path has one. */
export function recentNameParts(path: string): { name: string; parent: string } {
	const separator = path.includes('\\') ? '\\' : '/';
	const parts = path.split(separator);
	let end = parts.length - 1;
	while (end > 0 && parts[end] === '') end--;
	const name = parts[end] || path;
	const parent = parts.slice(0, end).join(separator) || (path.startsWith(separator) ? separator : '');
	return { name, parent };
}
