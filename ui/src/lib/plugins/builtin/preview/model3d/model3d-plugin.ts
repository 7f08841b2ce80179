// 3D models in an interactive scene; grid tiles show a format badge.
import type { PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { MODEL3D_EXTENSIONS } from './model-urls';

const Model3DPreview = lazyComponent(() => import('./Model3DPreview.svelte'));
const Model3DThumbnail = lazyComponent(() => import('./Model3DThumbnail.svelte'));

export const model3dPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.model3d.preview',
	name: '3D Model Preview',
	priority: 100,
	extensions: MODEL3D_EXTENSIONS,
	mimeTypes: ['model/gltf+json', 'model/gltf-binary', 'model/obj', 'model/stl', 'model/vnd.collada+xml', 'application/x-ply', 'application/x-3ds'],
	categories: ['model'],
	surface: Model3DPreview,
	destinations: { pageTab: true, embed: true },
	thumbnail: Model3DThumbnail,
	overridesDoubleClick: true
};

export const model3dPlugin = (): QuorexPlugin => ({
	id: 'quorex.model3d',
	name: '3D Models',
	version: '1.0.0',
	providers: [model3dPreviewProvider]
});
