// What streams a media file holds, asked of the core for containers whose extension names audio
// and video alike (".ogg"): the preview is chosen by the answer, not by the extension.
import { SvelteMap } from 'svelte/reactivity';
import { invoke } from '$lib/core/bridge';
import { extensionOf } from '$lib/plugins/file-facts';
import type { FileFacts } from '$lib/plugins/types';

export type MediaStreamKind = 'audio' | 'video' | 'unknown';

const SNIFFED_EXTENSIONS = new Set(['ogg']);
/** The answers kept; the oldest go first. */
const MAX_KINDS = 512;

const KIND_FACTS = {
	audio: { mimeType: 'audio/ogg', category: 'audio - lossy' },
	video: { mimeType: 'video/ogg', category: 'video' }
} as const;

/** The entry with the MIME type and category its streams give it. */
export function withStreamFacts(file: FileFacts, kind: MediaStreamKind): FileFacts {
	return kind === 'unknown' ? file : { ...file, ...KIND_FACTS[kind] };
}

type Probe = (path: string) => Promise<MediaStreamKind>;

export class MediaStreamKinds {
	#kinds = new SvelteMap<string, MediaStreamKind>();
	#asked = new Set<string>();
	#probe: Probe;

	constructor(probe: Probe = (path) => invoke<MediaStreamKind>('get_media_stream_kind_cmd', { path })) {
		this.#probe = probe;
	}

	/** The entry as its streams describe it, or undefined while the core is asked. */
	resolve(file: FileFacts): FileFacts | undefined {
		if (file.is_dir || !SNIFFED_EXTENSIONS.has(extensionOf(file.name))) return file;
		const key = `${file.path}\0${file.size ?? ''}\0${file.modified ?? ''}`;
		const kind = this.#kinds.get(key);
		if (kind !== undefined) return withStreamFacts(file, kind);
		this.#ask(key, file.path);
		return undefined;
	}

	#ask(key: string, path: string): void {
		if (this.#asked.has(key)) return;
		this.#asked.add(key);
		// The answer lands after this read: no state changes inside a derivation.
		void Promise.resolve()
			.then(() => this.#probe(path))
			.catch((): MediaStreamKind => 'unknown')
			.then((kind) => {
				this.#asked.delete(key);
				if (this.#kinds.size >= MAX_KINDS) this.#kinds.delete(this.#kinds.keys().next().value!);
				this.#kinds.set(key, kind === 'audio' || kind === 'video' ? kind : 'unknown');
			});
	}
}

export const mediaStreamKinds = new MediaStreamKinds();
