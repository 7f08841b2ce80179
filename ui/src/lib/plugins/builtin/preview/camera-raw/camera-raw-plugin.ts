// Camera RAW: the core's JPEG proxy in the image viewer, viewing only, and the RAW metadata.
import type { PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { cameraRawMetadataProvider, CAMERA_RAW_FIELDS } from './camera-raw-metadata-plugin';
import { CAMERA_RAW_EXTENSIONS, CAMERA_RAW_MIME_TYPES, CAMERA_RAW_PLUGIN_ID, matchesCameraRawExtension } from './camera-raw.constants';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { prefetchImageThumbnail } from '../image/image-thumbnail-request';

const ImageThumbnail = lazyComponent(() => import('../image/ImageThumbnail.svelte'));
const CameraRawPreview = lazyComponent(() => import('./CameraRawPreview.svelte'));

export const cameraRawPreviewProvider = (): PreviewProvider => ({
	type: 'preview',
	id: `${CAMERA_RAW_PLUGIN_ID}.preview`,
	name: 'Camera RAW Preview',
	priority: 101,
	extensions: CAMERA_RAW_EXTENSIONS,
	mimeTypes: CAMERA_RAW_MIME_TYPES,
	canHandle: (entry) => matchesCameraRawExtension(entry.name),
	surface: CameraRawPreview,
	thumbnail: ImageThumbnail,
	prefetchThumbnail: prefetchImageThumbnail,
	destinations: { pageTab: true, embed: true },
	overridesDoubleClick: true,
	isEditable: () => false
});

export const cameraRawPlugin = (): QuorexPlugin => ({
	id: CAMERA_RAW_PLUGIN_ID,
	name: 'Camera RAW',
	version: '1.0.0',
	icons: CAMERA_RAW_FIELDS.flatMap((f) => (f.icon ? [f.icon] : [])),
	providers: [cameraRawPreviewProvider(), cameraRawMetadataProvider()]
});
