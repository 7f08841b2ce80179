// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { resolveFolderPickerPath, resolveFolderPickerStartPath, shouldFallbackFolderPickerToHome } from './folder-picker';

describe('folder picker paths', () => {
	it.each([
		['/gone', '/tab', '/home/ann', '/gone'],
		['', '/tab', '/home/ann', '/tab'],
		[null, '  ', '/home/ann', '/home/ann'],
		[undefined, undefined, undefined, '/']
	])('starts from %j, %j, %j in %s', (initial, newTab, home, expected) => {
		expect(resolveFolderPickerStartPath(initial, newTab, home)).toBe(expected);
	});

	it('answers a selected folder, else the folder shown', () => {
		expect(resolveFolderPickerPath({ path: '/d/sub', is_dir: true }, '/d')).toBe('/d/sub');
		expect(resolveFolderPickerPath({ path: '/d/a.txt', is_dir: false }, '/d')).toBe('/d');
		expect(resolveFolderPickerPath(null, '/d')).toBe('/d');
	});

	it.each([
		[true, '/home/ann', '/gone', true],
		[true, '/home/ann', '/home/ann', false],
		[true, '', '/gone', false],
		[false, '/home/ann', '/gone', false]
	])('failed %s, home %j, start %s falls back: %s', (failed, home, start, expected) => {
		expect(shouldFallbackFolderPickerToHome(failed, home, start)).toBe(expected);
	});
});
