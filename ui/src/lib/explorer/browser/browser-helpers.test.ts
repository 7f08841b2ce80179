// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { entry } from '../view-model/test-entries';
import { galleryStep, hydrateFileEntryForMetadata, resolveGridArrowNavigationIndex, resolveListArrowIndex, symlinkTooltipText } from './browser-helpers';

describe('arrow keys', () => {
	it.each([
		[4, 10, 3, 'ArrowUp', 1],
		[4, 10, 3, 'ArrowDown', 7],
		[8, 10, 3, 'ArrowDown', 9],
		[0, 10, 3, 'ArrowLeft', 0],
		[-1, 10, 3, 'ArrowLeft', 9],
		[-1, 10, 3, 'ArrowRight', 0],
		[2, 10, Number.NaN, 'ArrowDown', 3],
		[0, 0, 3, 'ArrowDown', -1],
		[0, -5, 3, 'ArrowDown', -1]
	] as const)('grid from %i of %i in %s columns with %s goes to %i', (current, count, columns, key, next) => {
		expect(resolveGridArrowNavigationIndex(current, count, columns, key)).toBe(next);
	});

	it('lists stop at their ends; nothing selected takes the first or last', () => {
		expect([resolveListArrowIndex(-1, 5, 'ArrowDown'), resolveListArrowIndex(-1, 5, 'ArrowUp'), resolveListArrowIndex(4, 5, 'ArrowDown')]).toEqual([0, 4, 4]);
	});

	it('the gallery skips the parent entry', () => {
		const files = [entry('..', { is_dir: true }), entry('a'), entry('b')];
		expect(galleryStep(files, null, 'ArrowLeft')?.name).toBe('a');
		expect(galleryStep(files, '/t/a', 'ArrowUp')?.name).toBe('a');
		expect(galleryStep(files, '/t/a', 'ArrowDown')?.name).toBe('b');
	});
});

describe('entries', () => {
	it.each([
		[{ is_symlink: true, symlink_target: ' /x ', symlink_broken: false }, 'Link to: /x'],
		[{ is_symlink: true, symlink_target: '/gone', symlink_broken: true }, 'Broken link: /gone'],
		[{ is_symlink: true, symlink_target: null, symlink_broken: true }, 'Broken link'],
		[{ is_symlink: false, symlink_target: '/x', symlink_broken: false }, '']
	])('link tooltip of %j', (link, text) => {
		expect(symlinkTooltipText(link)).toBe(text);
	});

	it('fills size and time only for bare file entries, and keeps the entry when stat fails', async () => {
		const stat = async () => ({ size: 7, modified: 9 });
		expect(await hydrateFileEntryForMetadata(entry('a'), stat)).toMatchObject({ size: 7, modified: 9 });
		const listed = entry('b', { size: 3 });
		expect(await hydrateFileEntryForMetadata(listed, stat)).toBe(listed);
		const bare = entry('c');
		expect(await hydrateFileEntryForMetadata(bare, () => Promise.reject('missing'))).toBe(bare);
	});
});
