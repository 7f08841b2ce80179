// The built-in font preview: character sets, a size waterfall and pangrams in the file's face.
import type { FileFacts, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { lowerExtension } from '../text-file/text-file-format';
import { FONT_EXTENSIONS } from './font-face';

const FontPreview = lazyComponent(() => import('./FontPreview.svelte'));
const FontThumbnail = lazyComponent(() => import('./FontThumbnail.svelte'));

export const fontPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.font.preview',
	name: 'Font Preview',
	priority: 80,
	extensions: FONT_EXTENSIONS,
	categories: ['font'],
	canHandle: (file: FileFacts) => FONT_EXTENSIONS.includes(lowerExtension(file.name || file.path)),
	surface: FontPreview,
	thumbnail: FontThumbnail,
	destinations: { pageTab: false, embed: true }
};

export const fontPlugin = (): QuorexPlugin => ({
	id: 'quorex.font',
	name: 'Fonts',
	version: '1.0.0',
	providers: [fontPreviewProvider]
});
