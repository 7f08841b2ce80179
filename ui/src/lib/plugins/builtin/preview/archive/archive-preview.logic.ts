// What the archive preview writes: sizes, the compression ratio, and when listing waits for the person.
export const LARGE_PREVIEW_DEFER_BYTES = 500 * 1024 * 1024;
export const PREVIEW_ENTRY_CAP = 500;

export interface ArchiveEntry {
	path: string;
	isDir: boolean;
	size: number;
}
export interface ArchiveListing {
	format: string;
	archiveSize: number;
	totalUncompressed: number;
	totalCompressed: number | null;
	fileCount: number;
	dirCount: number;
	entryCountTotal: number;
	listTruncated: boolean;
	passwordRequired: boolean;
	entries: ArchiveEntry[];
	loadError: string | null;
}

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

/** "0 B", "12 MB", "1.5 GB": powers of 1024, at most one decimal, no trailing ".0". */
export function compactSize(bytes: number): string {
	if (!Number.isFinite(bytes) || bytes <= 0) return '0 B';
	let value = bytes;
	let unit = 0;
	while (value >= 1024 && unit < UNITS.length - 1) {
		value /= 1024;
		unit++;
	}
	const text = (Math.round(value * 10) / 10).toFixed(1).replace(/\.0$/, '');
	return `${text} ${UNITS[unit]}`;
}

export function compressedRatioText(listing: Pick<ArchiveListing, 'totalUncompressed' | 'totalCompressed' | 'archiveSize'>): string {
	if (!listing.totalUncompressed) return '-';
	const packed = listing.totalCompressed !== null && listing.totalCompressed > 0 ? listing.totalCompressed : listing.archiveSize;
	const percent = Math.round((packed / listing.totalUncompressed) * 1000) / 10;
	return `${String(percent).replace(/\.0$/, '')}% of uncompressed`;
}

export const archiveListingDeferred = (size: number | undefined) => (size ?? 0) > LARGE_PREVIEW_DEFER_BYTES;

export function isArchiveFileName(name: string): boolean {
	const lower = name.toLowerCase();
	return ['.tar.gz', '.tgz', '.zip', '.7z', '.tar'].some((end) => lower.endsWith(end));
}
