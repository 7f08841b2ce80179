// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { categoryGroupKey, collectPreviewExtensions, filterExtensionsByQuery, groupExtensionsByCategory, syntheticFileEntry } from './open-with-settings';

describe('the open-with settings lists', () => {
	it('collects every provider extension once, normalised and sorted', () => {
		expect(collectPreviewExtensions([{ extensions: ['.MD', 'png'] }, { extensions: ['md', 'Jpg'] }, {}])).toEqual(['jpg', 'md', 'png']);
	});

	it('groups extensions by the head of their category', () => {
		expect(categoryGroupKey('unknown')).toBe('Other');
		expect(categoryGroupKey('audio - lossless')).toBe('Audio');
		const groups = groupExtensionsByCategory(['zzzunknown', 'mp3', 'flac']);
		expect(groups.map((g) => g.group)).toEqual(['Audio', 'Other']);
		expect(groups[0].extensions).toEqual(['flac', 'mp3']);
	});

	it.each([
		['', ['md', 'png', 'constructor']],
		['  .MD ', ['md']],
		['mark', ['md']],
		['ng', ['png']]
	])('the query "%s" keeps %j', (query, kept) => {
		expect(filterExtensionsByQuery(['md', 'png', 'constructor'], { md: [{ name: 'Markdown' }] }, query)).toEqual(kept);
	});

	it('makes a synthetic file entry to ask providers about an extension', () => {
		expect(syntheticFileEntry('file.md')).toMatchObject({ name: 'file.md', path: '/open-with-settings/file.md', is_file: true, is_dir: false, size: 0, exif_data: null });
	});
});
