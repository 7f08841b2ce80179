// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { MetadataRegistry, ModuleRegistry, PreviewRegistry, ViewRegistry } from '$lib/plugins/registries';
import { PluginManager } from '$lib/plugins/plugin-manager';
import { registerBuiltinPlugins } from '$lib/plugins/builtin';
import { builtinPreviewPlugins } from '$lib/plugins/builtin/preview';
import type { FileFacts } from '$lib/plugins/types';
import { MediaStreamKinds, withStreamFacts, type MediaStreamKind } from './media-streams.svelte';

const entry = (name: string): FileFacts => ({ name, path: `/m/${name}`, is_dir: false, is_file: true, size: 10, modified: 1 });

async function builtinPreviews() {
	const registries = { previews: new PreviewRegistry(), metadata: new MetadataRegistry(), views: new ViewRegistry(), modules: new ModuleRegistry() };
	const manager = new PluginManager({ registries, settings: { loadSettings: async () => {}, clearCache: () => {}, getAll: () => ({}) } });
	await registerBuiltinPlugins(manager, {}, builtinPreviewPlugins());
	return registries.previews;
}

describe('media stream kinds', () => {
	it.each<[string, MediaStreamKind, string | undefined, string | undefined]>([
		['song.ogg', 'audio', 'quorex.audio.preview', 'quorex.default.preview'],
		['clip.ogg', 'video', 'quorex.video.preview', 'quorex.video.preview'],
		// An answer that names no stream keeps the choice by the extension.
		['odd.ogg', 'unknown', 'quorex.video.preview', 'quorex.video.preview'],
		['clip.mp4', 'audio', 'quorex.video.preview', 'quorex.video.preview']
	])('%s holding %s streams opens in %s, and in %s in the Page tab', async (name, kind, panel, tab) => {
		const previews = await builtinPreviews();
		const probe = vi.fn(async () => kind);
		const kinds = new MediaStreamKinds(probe);
		const file = entry(name);
		const first = kinds.resolve(file);
		const sniffed = name.endsWith('.ogg');
		expect(first === undefined).toBe(sniffed);
		await vi.waitFor(() => expect(kinds.resolve(file)).toBeDefined());
		const subject = kinds.resolve(file)!;
		expect(previews.getProviderForFile(subject)?.id).toBe(panel);
		expect(previews.getPageTabProviderForFile(subject)?.id).toBe(tab);
		expect(probe).toHaveBeenCalledTimes(sniffed ? 1 : 0);
	});

	it('asks once per file version and takes a failed probe for no answer', async () => {
		const probe = vi.fn(async (path: string): Promise<MediaStreamKind> => {
			if (path.includes('bad')) throw new Error('Failed to read');
			return 'audio';
		});
		const kinds = new MediaStreamKinds(probe);
		kinds.resolve(entry('a.ogg'));
		kinds.resolve(entry('a.ogg'));
		await vi.waitFor(() => expect(kinds.resolve(entry('a.ogg'))?.mimeType).toBe('audio/ogg'));
		expect(kinds.resolve({ ...entry('a.ogg'), modified: 2 })).toBeUndefined();
		kinds.resolve(entry('bad.ogg'));
		await vi.waitFor(() => expect(kinds.resolve(entry('bad.ogg'))).toEqual(entry('bad.ogg')));
		expect(probe).toHaveBeenCalledTimes(3);
		expect(withStreamFacts(entry('a.ogg'), 'unknown')).toEqual(entry('a.ogg'));
	});
});
