// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { MetadataRegistry } from '$lib/plugins/metadata-registry';
import { builtinMetadataPlugins } from '$lib/plugins/builtin/metadata';
import { videoMetadataProvider } from '$lib/plugins/builtin/preview/video/video-metadata-plugin';
import type { FileFacts, MetadataProvider } from '$lib/plugins/types';
import {
	getMetadataDisplayFields,
	hasSuppressedMetadataFields,
	isMetadataValueEmpty,
	metadataSectionShouldShow
} from './metadata-display.logic';

const registry = new MetadataRegistry();
for (const plugin of builtinMetadataPlugins()) for (const p of plugin.providers ?? []) registry.register(p as MetadataProvider, plugin.id);

const file = (name: string, fields: Partial<FileFacts> = {}): FileFacts => ({ name, path: `/f/${name}`, is_file: true, is_dir: false, size: 10, modified: 1, ...fields });
const labels = (rows: { label: string }[]) => rows.map((r) => r.label);

describe('display projection', () => {
	it.each([
		[undefined, true],
		[null, true],
		['  ', true],
		['', true],
		[0, false],
		[false, false],
		[[], false]
	])('%j is empty: %s', (value, empty) => {
		expect(isMetadataValueEmpty(value)).toBe(empty);
	});

	it.each([
		['notes.bin', false],
		['notes.txt', false],
		['song.mp3', true]
	])('shows the base rows of %s that have values, and when expanded Duration and Bitrate only for audio and video: %s', async (name, timed) => {
		const entry = file(name, { size: 1536 });
		const metadata = await registry.extractMetadata(entry, { created: '1000', modified: '2000' });
		expect(labels(getMetadataDisplayFields(entry, metadata, false, registry))).toEqual(['Size', 'Created', 'Modified']);
		const expanded = labels(getMetadataDisplayFields(entry, metadata, true, registry)).filter((l) => ['Size', 'Duration', 'Bitrate', 'Created', 'Modified'].includes(l));
		expect(expanded).toEqual(timed ? ['Size', 'Duration', 'Bitrate', 'Created', 'Modified'] : ['Size', 'Created', 'Modified']);
		if (!timed) expect(hasSuppressedMetadataFields(entry, metadata, registry)).toBe(false);
		expect(metadataSectionShouldShow(entry, metadata, false, registry)).toBe(true);
	});

	it('orders the providers by priority: code before base', async () => {
		const entry = file('main.rs');
		const metadata = await registry.extractMetadata(entry, { LineCount: '12', modified: '1' });
		const rows = getMetadataDisplayFields(entry, metadata, false, registry);
		expect(rows.map((r) => [r.providerId, r.label])).toEqual([
			['quorex.metadata.code', 'Language'],
			['quorex.metadata.code', 'Lines'],
			['quorex.metadata.base', 'Size'],
			['quorex.metadata.base', 'Modified']
		]);
	});

	it('shows a key once when two providers name it: a video has one Duration, from the video fields', async () => {
		const withVideo = new MetadataRegistry();
		for (const plugin of builtinMetadataPlugins()) for (const p of plugin.providers ?? []) withVideo.register(p as MetadataProvider, plugin.id);
		withVideo.register(videoMetadataProvider, 'quorex.video');
		const entry = file('clip.mp4');
		const metadata = await withVideo.extractMetadata(entry, { Duration: '125', Width: '640', Height: '360', modified: '1' });
		for (const expanded of [false, true]) {
			const rows = getMetadataDisplayFields(entry, metadata, expanded, withVideo);
			expect(rows.filter((r) => r.label === 'Duration').map((r) => [r.providerId, r.value])).toEqual([['quorex.video.metadata', '2:05']]);
		}
	});

	it('shows no section for a folder, and one while loading or after a failed extraction for a file', () => {
		const folder = file('sub', { is_file: false, is_dir: true });
		expect(metadataSectionShouldShow(folder, null, true, registry)).toBe(false);
		expect(metadataSectionShouldShow(null, null, true, registry)).toBe(false);
		const entry = file('a.jpg');
		expect(metadataSectionShouldShow(entry, null, true, registry)).toBe(true);
		// Without metadata only "Show All" is left: every field is empty.
		expect(getMetadataDisplayFields(entry, null, false, registry)).toEqual([]);
		expect(metadataSectionShouldShow(entry, null, false, registry)).toBe(true);
	});
});
