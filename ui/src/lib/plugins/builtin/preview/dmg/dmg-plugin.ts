// macOS disk images: the contained application's identity and an install action. The core refuses
// the requests where there are no disk images, and the preview shows the file's own facts.
import type { FileFacts, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';

const DmgPreview = lazyComponent(() => import('./DmgPreview.svelte'));
const DmgThumbnail = lazyComponent(() => import('./DmgThumbnail.svelte'));

export const dmgPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.dmg-handler.preview',
	name: 'DMG Preview',
	priority: 105,
	extensions: ['dmg'],
	canHandle: (file: FileFacts) => (file.name || file.path).toLowerCase().endsWith('.dmg'),
	surface: DmgPreview,
	thumbnail: DmgThumbnail
};

export const dmgPlugin = (): QuorexPlugin => ({
	id: 'quorex.dmg-handler',
	name: 'DMG Handler',
	version: '1.0.0',
	providers: [dmgPreviewProvider]
});
