// The built-in image preview: viewer, editor, toolbar, thumbnail and shared session.
import type { FileFacts, FileMetadata, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { fileExtension } from './editor/image-save.logic';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { prefetchImageThumbnail } from './image-thumbnail-request';

const ImagePreview = lazyComponent(() => import('./ImagePreview.svelte'));
// A screen of tiles draws it at once: its code is there before the first folder of pictures.
const ImageThumbnail = lazyComponent(() => import('./ImageThumbnail.svelte'), { warm: true });
const ImageToolbar = lazyComponent(() => import('./ImageToolbar.svelte'));

export const IMAGE_PLUGIN_ID = 'quorex.image';

export const IMAGE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp', 'tiff', 'tif', 'ico', 'heic', 'heif', 'avif', 'dds'];
export const IMAGE_MIME_TYPES = [
	'image/png',
	'image/jpeg',
	'image/gif',
	'image/webp',
	'image/bmp',
	'image/tiff',
	'image/x-icon',
	'image/heic',
	'image/heif',
	'image/avif',
	'image/vnd.ms-dds'
];
export const EDITABLE_IMAGE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'webp', 'bmp', 'tiff', 'tif', 'gif'];
export const MAX_EDIT_DIMENSION = 6000;

const positiveInteger = (text: string | undefined) => {
	if (text === undefined || !/^\s*\d+\s*$/.test(text)) return undefined;
	const n = Number.parseInt(text, 10);
	return n > 0 ? n : undefined;
};

/** The extension decides; a size in the metadata above 6000 a side rules editing out, else the loaded image is tested again. */
export function isEditable(file: Pick<FileFacts, 'name' | 'path'>, metadata?: FileMetadata | null): boolean {
	if (!EDITABLE_IMAGE_EXTENSIONS.includes(fileExtension(file.name || file.path))) return false;
	const width = positiveInteger(metadata?.raw?.Width);
	const height = positiveInteger(metadata?.raw?.Height);
	if (width !== undefined && height !== undefined) return width <= MAX_EDIT_DIMENSION && height <= MAX_EDIT_DIMENSION;
	return true;
}

export const isTooLargeToEdit = (width: number, height: number) => width > MAX_EDIT_DIMENSION || height > MAX_EDIT_DIMENSION;

export const imagePreviewProvider = (): PreviewProvider => ({
	type: 'preview',
	id: `${IMAGE_PLUGIN_ID}.preview`,
	name: 'Image Preview',
	priority: 100,
	extensions: IMAGE_EXTENSIONS,
	mimeTypes: IMAGE_MIME_TYPES,
	categories: ['image'],
	surface: ImagePreview,
	toolbar: ImageToolbar,
	thumbnail: ImageThumbnail,
	prefetchThumbnail: prefetchImageThumbnail,
	// The session's code loads with the first image shown.
	createSession: async () => (await import('./image-preview-session.svelte')).createImagePreviewSession(),
	destinations: { pageTab: true, embed: true },
	overridesDoubleClick: true,
	isEditable
});

export const imagePlugin = (): QuorexPlugin => ({
	id: IMAGE_PLUGIN_ID,
	name: 'Images',
	version: '1.0.0',
	providers: [imagePreviewProvider()]
});
