// The built-in NFO preview: release notes in their code page, editable when they are UTF-8.
import type { FileFacts, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { readPluginBinaryFile } from '$lib/shared/binary-ipc';
import { MAX_TEXT_PREVIEW_SIZE } from '../text-file/text-file-format';
import { textFileHost } from '../text-file/text-file-host';
import type { NfoFileHost } from './nfo-document.svelte';

const NfoSurface = lazyComponent(() => import('./NfoSurface.svelte'));
const NfoThumbnail = lazyComponent(() => import('./NfoThumbnail.svelte'));

export const MAX_EDITABLE_NFO_SIZE = MAX_TEXT_PREVIEW_SIZE;

export function nfoFileHost(): NfoFileHost {
	return { ...textFileHost(), readBytes: (path) => readPluginBinaryFile(path) };
}

export const nfoPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.nfo.preview',
	name: 'NFO Preview',
	priority: 74,
	extensions: ['nfo'],
	mimeTypes: ['text/x-nfo'],
	destinations: { pageTab: true, embed: true },
	thumbnail: NfoThumbnail,
	surface: NfoSurface,
	// The document code loads with the first NFO file shown.
	createSession: async ({ file }) => {
		const { NfoDocumentController } = await import('./nfo-document.svelte');
		const controller = new NfoDocumentController(nfoFileHost());
		void controller.load(file);
		return controller;
	},
	overridesDoubleClick: true,
	isEditable: (file: FileFacts) => (file.size ?? 0) <= MAX_EDITABLE_NFO_SIZE
};

export const nfoPlugin = (): QuorexPlugin => ({
	id: 'quorex.nfo',
	name: 'NFO',
	version: '1.0.0',
	providers: [nfoPreviewProvider]
});
