// The audio preview: a tag editor for the file, with Play handing it to the window's audio player.
import type { FileFacts, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { getProviderRegistries } from '$lib/plugins/registries';
import { hydrateFileEntryForMetadata } from '$lib/explorer/browser/browser-helpers';
import type { FileEntry } from '$lib/explorer/file-entry';
import { resolveAudioCoverArtUrl } from '$lib/audio/audio-cover';
import { writeAudioTags } from '$lib/audio/audio-tags';
import type { AudioTagDocumentController } from './audio-tag-document.svelte';
import { AUDIO_PREVIEW_PROVIDER_ID } from './audio-ids';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { invoke as bridgeInvoke } from '$lib/core/bridge';
import { getEventManager } from '$lib/app/events';

const AudioTagEditor = lazyComponent(() => import('./AudioTagEditor.svelte'));
const AudioToolbar = lazyComponent(() => import('./AudioToolbar.svelte'));
const AudioThumbnail = lazyComponent(() => import('./AudioThumbnail.svelte'));

export const AUDIO_EXTENSIONS = ['mp3', 'wav', 'flac', 'aac', 'm4a', 'ogg', 'oga', 'opus', 'aiff', 'aif', 'wma', 'webm'];
export const AUDIO_MIME_TYPES = [
	'audio/mpeg',
	'audio/wav',
	'audio/wave',
	'audio/x-wav',
	'audio/flac',
	'audio/aac',
	'audio/mp4',
	'audio/ogg',
	'audio/opus',
	'audio/aiff',
	'audio/x-aiff',
	'audio/x-ms-wma',
	'audio/webm'
];

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

// The tag editor's document code loads with the first audio file shown.
async function createAudioTagSession(): Promise<AudioTagDocumentController> {
	const { AudioTagDocumentController } = await import('./audio-tag-document.svelte');
	const invoke: Invoke = bridgeInvoke;
	const stat = (path: string) => invoke<{ size: number; modified: number | null }>('stat_file_cmd', { path });
	const metadata = () => getProviderRegistries().metadata;
	return new AudioTagDocumentController({
		extract: async (file: FileFacts) => {
			const entry = await hydrateFileEntryForMetadata(file as unknown as FileEntry, stat);
			return metadata().extractMetadata(entry as unknown as FileFacts);
		},
		stat,
		resolveCover: (path) => resolveAudioCoverArtUrl(path),
		write: (request) => writeAudioTags(request),
		invalidate: (path) => metadata().invalidateForPath(path),
		emitSaved: (path) => getEventManager().emit('core.file.saved', { path })
	});
}

export const audioPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: AUDIO_PREVIEW_PROVIDER_ID,
	name: 'Audio Preview',
	priority: 100,
	extensions: AUDIO_EXTENSIONS,
	mimeTypes: AUDIO_MIME_TYPES,
	categories: ['audio - lossless', 'audio - lossy', 'audio - midi'],
	surface: AudioTagEditor,
	toolbar: AudioToolbar,
	thumbnail: AudioThumbnail,
	createSession: () => createAudioTagSession(),
	destinations: { pageTab: false, embed: false },
	overridesDoubleClick: true,
	isEditable: () => true
};

export const audioPreviewPlugin = (): QuorexPlugin => ({
	id: 'quorex.audio',
	name: 'Audio',
	version: '1.0.0',
	providers: [audioPreviewProvider]
});
