// Tiles of Office documents show the package's embedded thumbnail, and a presentation without one
// its first slide; a miss is remembered too.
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
		const bytes = await readBinaryFile(file.path);
		const found = embeddedThumbnail(bytes);
		if (found) url = URL.createObjectURL(new Blob([found.bytes as BlobPart], { type: found.type }));
		else if (kind === 'pptx') {
			const { renderFirstSlide } = await import('../pptx/pptx-first-slide');
			const slide = await renderFirstSlide(bytes);
			if (slide) url = URL.createObjectURL(slide);
		}
	} catch {
		url = null;
	}
	cache.set(key, url);
	return url;
}
