// Packs a listing as the core's packed form does, for tests of its readers.
import type { ListingColumns } from './listing-encoding';

export function packListing(members: Record<string, unknown>, columns: ListingColumns): ArrayBuffer {
	const encoder = new TextEncoder();
	const header = encoder.encode(JSON.stringify({ ...members, paths: columns.paths, symlinkTargets: columns.symlinkTargets, exif: columns.exif }));
	const names = encoder.encode(columns.names);
	const n = columns.count;
	const numbers = Math.ceil((20 + header.length) / 8) * 8;
	const buffer = new ArrayBuffer(numbers + n * 25 + names.length);
	const bytes = new Uint8Array(buffer);
	const view = new DataView(buffer);
	bytes.set(encoder.encode('QXLP'), 0);
	view.setUint32(4, 1, true);
	view.setUint32(8, n, true);
	view.setUint32(12, header.length, true);
	view.setUint32(16, names.length, true);
	bytes.set(header, 20);
	for (let i = 0; i < n; i++) {
		view.setFloat64(numbers + i * 8, columns.size[i], true);
		view.setFloat64(numbers + (n + i) * 8, columns.created[i] ?? NaN, true);
		view.setFloat64(numbers + (2 * n + i) * 8, columns.modified[i] ?? NaN, true);
		bytes[numbers + n * 24 + i] = columns.flags[i];
	}
	bytes.set(names, numbers + n * 25);
	return buffer;
}
