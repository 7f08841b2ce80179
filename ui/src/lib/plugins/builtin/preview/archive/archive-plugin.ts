// Archives: their totals, a capped listing, and an Extract button.
import type { FileFacts, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { DefaultThumbnail } from '../default/default-plugin';
import { isArchiveFileName } from './archive-preview.logic';

const ArchivePreview = lazyComponent(() => import('./ArchivePreview.svelte'));

export const archivePreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.archive.preview',
	name: 'Archive Preview',
	priority: 98,
	extensions: ['zip', '7z', 'tar', 'tgz'],
	mimeTypes: ['application/zip', 'application/x-zip-compressed', 'application/x-7z-compressed', 'application/gzip', 'application/x-tar', 'application/x-tar+gzip'],
	categories: ['archive'],
	canHandle: (file: FileFacts) => file.is_dir !== true && isArchiveFileName(file.name || file.path),
	surface: ArchivePreview,
	thumbnail: DefaultThumbnail
};

export const archivePlugin = (): QuorexPlugin => ({
	id: 'quorex.archive',
	name: 'Archive',
	version: '1.0.0',
	providers: [archivePreviewProvider]
});
