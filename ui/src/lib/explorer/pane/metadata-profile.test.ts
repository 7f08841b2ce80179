// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { MetadataRegistry } from '$lib/plugins/metadata-registry';
import { entry } from '../view-model/test-entries';
import { EMPTY_PROFILE, offeredMetadataColumns, type DirectoryMetadataProfile } from '../view-model/metadata-columns';
import { metadataProviderInfo, publishMetadataProfile } from './metadata-profile';

describe('a pane publishing its metadata profile', () => {
	const registry = () => {
		const r = new MetadataRegistry({ invoke: async () => ({}) });
		r.register({
			type: 'metadata',
			id: 'audio',
			name: 'Audio',
			extensions: ['mp3'],
			extract: (e) => ({ title: e.name }),
			schema: { fields: [{ key: 'title', label: 'Title', type: 'string' }, { key: 'art', type: 'string', format: 'html', rawKey: 'artRaw' }] },
			columnPolicy: { requiresValueSampling: true, autoVisible: 'when-any' }
		});
		return r;
	};
	const songs = [entry('a.mp3'), entry('b.mp3'), entry('c.mp3'), entry('notes.txt')];

	it('offers the provider columns at once and the sampled counts later, only while the folder is still shown', async () => {
		const r = registry();
		const published: DirectoryMetadataProfile[] = [];
		await publishMetadataProfile(r, '/t', songs, (p) => published.push(p), () => true);
		expect(published.map((p) => p.providers.audio)).toEqual([
			{ matchedFiles: 3, ratio: 0.75, columnMenuFields: ['title', 'art'], valueSampledCount: null, valueMatchedCount: null },
			{ matchedFiles: 3, ratio: 0.75, columnMenuFields: ['title', 'art'], valueSampledCount: 3, valueMatchedCount: 3 }
		]);
		const infos = r.getAllProviders().map(metadataProviderInfo);
		expect(infos[0].columnPolicy?.mode).toBe('when-any');
		expect(offeredMetadataColumns(published[0], infos).map((c) => c.id)).toEqual(['meta:audio:title', 'meta:audio:art']);

		const later: DirectoryMetadataProfile[] = [];
		await publishMetadataProfile(r, '/t', songs, (p) => later.push(p), () => false);
		expect(later).toHaveLength(1);
	});

	it('publishes the empty profile for a pane without a folder', async () => {
		const published: DirectoryMetadataProfile[] = [];
		await publishMetadataProfile(registry(), '', [], (p) => published.push(p), () => true);
		expect(published).toEqual([EMPTY_PROFILE]);
	});
});
