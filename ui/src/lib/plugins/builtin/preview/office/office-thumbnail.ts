// Tiles of Office documents show the package's embedded thumbnail; a miss is remembered too.
import { readBinaryFile } from '$lib/shared/binary-ipc';
import { embeddedThumbnail } from './office-package';

export type OfficeKind = 'docx' | 'pptx';
const caches: Record<OfficeKind, Map<string, string | null>> = { docx: new Map(), pptx: new Map() };

export const officeThumbnailKey = (file: { path: string; modified?: number | null }) => `${file.path}:${file.modified ?? 0}`;
export const cachedOfficeThumbnail = (kind: OfficeKind, key: string) => caches[kind].get(key);

export async function loadOfficeThumbnail(kind: OfficeKind, file: { path: string; modified?: number | null }): Promise<string | null> {
	const key = officeThumbnailKey(file);
	const cache = caches[kind];
	if (cache.has(key)) return cache.get(key) ?? null;
	let url: string | null = null;
	try {
		const found = embeddedThumbnail(await readBinaryFile(file.path));
		if (found) url = URL.createObjectURL(new Blob([found.bytes as BlobPart], { type: found.type }));
	} catch {
		url = null;
	}
	cache.set(key, url);
	return url;
}
