// Videos play from disk in the web view's own element, with captions from a sibling ".vtt".
import type { FileFacts, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { factsOf } from '$lib/plugins/file-facts';
import { VIDEO_EXTENSIONS, VIDEO_MIME_TYPES } from './video-constants';
import { videoMetadataProvider } from './video-metadata-plugin';
import { VIDEO_PLUGIN_ID } from './video-player-preferences.svelte';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';

const VideoPreview = lazyComponent(() => import('./VideoPreview.svelte'));
const VideoThumbnail = lazyComponent(() => import('./VideoThumbnail.svelte'));

const videoExtensions = new Set(VIDEO_EXTENSIONS);
const videoMimeTypes = new Set(VIDEO_MIME_TYPES);

/** Its lists decide, except for a file whose streams were found to be audio only. */
function canHandleVideo(file: FileFacts): boolean {
	if (file.mimeType?.toLowerCase().startsWith('audio/')) return false;
	const { extension, mime, category } = factsOf(file);
	return videoExtensions.has(extension) || videoMimeTypes.has(mime) || category === 'video';
}

export const videoPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.video.preview',
	name: 'Video Preview',
	priority: 100,
	extensions: VIDEO_EXTENSIONS,
	mimeTypes: VIDEO_MIME_TYPES,
	categories: ['video'],
	canHandle: canHandleVideo,
	surface: VideoPreview,
	thumbnail: VideoThumbnail,
	destinations: { pageTab: true, embed: true },
	overridesDoubleClick: true
};

export const videoPreviewPlugin = (): QuorexPlugin => ({
	id: VIDEO_PLUGIN_ID,
	name: 'Videos',
	version: '1.0.0',
	settings: {
		title: 'Video playback',
		fields: [
			{
				key: 'autoplayPreview',
				label: 'Autoplay (File panel)',
				description: 'Start playback when a video is selected in the File panel or Gallery stage.',
				type: 'boolean',
				default: true
			},
			{
				key: 'startMutedPreview',
				label: 'Start muted (File panel)',
				description: 'When autoplay runs in the File panel, begin with audio muted.',
				type: 'boolean',
				default: true
			},
			{
				key: 'autoplayFullscreen',
				label: 'Autoplay (File mode)',
				description: 'Start playback when a video opens in File mode.',
				type: 'boolean',
				default: true
			},
			{
				key: 'startMutedFullscreen',
				label: 'Start muted (File mode)',
				description: 'When autoplay runs in File mode, begin with audio muted.',
				type: 'boolean',
				default: false
			}
		]
	},
	icons: [
		'mdi:play',
		'mdi:pause',
		'mdi:rewind-10',
		'mdi:fast-forward-10',
		'mdi:volume-high',
		'mdi:volume-off',
		'mdi:closed-caption',
		'mdi:closed-caption-outline',
		'mdi:repeat',
		'mdi:repeat-off',
		'mdi:fullscreen',
		'mdi:fullscreen-exit',
		'mdi:open-in-new'
	],
	providers: [videoPreviewProvider, videoMetadataProvider]
});
