// A track's cover art: an image beside the file (looked up once per folder), else the picture
// embedded in its tags. Only local-file URLs and image data URLs ever come out of here.
import { localFileUrl } from '$lib/app/local-files';
import { audioServices, type AudioServices } from './audio-services';

export const COVER_NAMES = ['cover', 'folder', 'album', 'front'] as const;
export const COVER_EXTENSIONS = ['jpg', 'jpeg', 'png', 'webp'] as const;
/** The pictures a data URL may carry. */
const EMBEDDED_COVER_TYPES = new Set(['image/jpeg', 'image/png', 'image/gif', 'image/bmp', 'image/webp']);
const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;

interface DirectoryRow {
	is_file: boolean;
	name: string;
	path: string;
}

interface EmbeddedCover {
	mime_type: string;
	data_base64: string;
}

// Misses are remembered too, until the window reloads.
const siblingCovers = new Map<string, Promise<string | null>>();

const folderOf = (path: string) => {
	const at = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
	return at <= 0 ? path.slice(0, at + 1) || path : path.slice(0, at);
};

function extensionOf(name: string): string {
	const dot = name.lastIndexOf('.');
	return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

const hasCoverExtension = (name: string) => (COVER_EXTENSIONS as readonly string[]).includes(extensionOf(name));

/** The first cover by exact name, else the first whose name holds "cover" or "folder"; none when neither. */
export function pickSiblingCover(rows: readonly DirectoryRow[]): string | null {
	const files = rows.filter((r) => r.is_file && hasCoverExtension(r.name));
	const exact = files.find((r) => {
		const stem = r.name.slice(0, r.name.lastIndexOf('.')).toLowerCase();
		return (COVER_NAMES as readonly string[]).includes(stem);
	});
	if (exact) return exact.path;
	const loose = files.find((r) => {
		const lower = r.name.toLowerCase();
		return lower.includes('cover') || lower.includes('folder');
	});
	return loose?.path ?? null;
}

export function findSiblingCoverArtPath(audioPath: string, services: AudioServices = audioServices()): Promise<string | null> {
	const folder = folderOf(audioPath);
	let found = siblingCovers.get(folder);
	if (!found) {
		found = services
			.invoke<DirectoryRow[]>('read_directory', { path: folder })
			.then((rows) => (Array.isArray(rows) ? pickSiblingCover(rows) : null))
			.catch(() => null);
		siblingCovers.set(folder, found);
	}
	return found;
}

/** An embedded picture as a data URL, or none when it is not a plain image. */
export function embeddedCoverUrl(cover: EmbeddedCover | null | undefined): string | null {
	if (!cover || typeof cover.mime_type !== 'string' || typeof cover.data_base64 !== 'string') return null;
	const mime = cover.mime_type.trim().toLowerCase();
	if (!EMBEDDED_COVER_TYPES.has(mime) || cover.data_base64 === '' || !BASE64.test(cover.data_base64)) return null;
	return `data:${mime};base64,${cover.data_base64}`;
}

export async function resolveAudioCoverArtUrl(audioPath: string, services: AudioServices = audioServices()): Promise<string | null> {
	const sibling = await findSiblingCoverArtPath(audioPath, services);
	if (sibling) return localFileUrl(sibling);
	try {
		const cover = await services.invoke<EmbeddedCover | null>('get_embedded_audio_cover_cmd', {
			path: audioPath,
			traceMetrics: services.traceMetrics?.() === true
		});
		return embeddedCoverUrl(cover);
	} catch {
		return null;
	}
}

/** Forgets the remembered sibling covers (tests only). */
export function resetCoverSearchForTests(): void {
	siblingCovers.clear();
}
