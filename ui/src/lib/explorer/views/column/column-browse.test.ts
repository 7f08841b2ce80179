// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { makeFileEntry } from '../../file-entry';
import { columnEntries, columnPaths, effectiveBrowsePath, renamedBrowsePath } from './column-browse';

describe('column browse paths', () => {
	it.each([
		['/', ['/']],
		['/home', ['/', '/home']],
		['/home/ann/docs', ['/', '/home', '/home/ann', '/home/ann/docs']],
		['C:\\Data\\Projects\\Reports', ['C:\\', 'C:\\Data', 'C:\\Data\\Projects', 'C:\\Data\\Projects\\Reports']],
		['C:\\', ['C:\\']],
		['', []]
	])('%s gives its ancestors from the root down', (path, columns) => {
		expect(columnPaths(path)).toEqual(columns);
	});

	const state = { anchor: '/home/ann', path: '/home/ann/docs/deep', revision: 4 };
	it.each([
		['kept while the pane stays', state, '/home/ann', 4, '/home/ann/docs/deep'],
		['kept across a trailing separator', state, '/home/ann/', 4, '/home/ann/docs/deep'],
		['reset by a navigation to the same folder', state, '/home/ann', 5, '/home/ann'],
		['reset by another folder', state, '/tmp', 4, '/tmp'],
		['the current path without a state', null, '/tmp', 0, '/tmp'],
		['backslash paths compare without case', { anchor: 'C:\\Data', path: 'C:\\Data\\X', revision: 1 }, 'c:\\data\\', 1, 'C:\\Data\\X'],
		['slash paths compare with case', { anchor: '/Data', path: '/Data/X', revision: 1 }, '/data', 1, '/data']
	])('%s', (_name, s, current, revision, expected) => {
		expect(effectiveBrowsePath(s, current, revision)).toBe(expected);
	});

	it.each([
		['the browsed folder itself', '/a/b', '/a/b', '/a/c', '/a/c'],
		['a folder on the way down', '/a/b/deep', '/a/b', '/a/c', '/a/c/deep'],
		['a sibling with the same start', '/a/bc', '/a/b', '/a/x', '/a/bc'],
		['backslash paths without case', 'C:\\Data\\X', 'c:\\data', 'C:\\Info', 'C:\\Info\\X']
	])('a rename of %s keeps the columns under the new name', (_name, browse, from, to, expected) => {
		expect(renamedBrowsePath(browse, from, to)).toBe(expected);
	});

	it('a folder picked in an earlier column shortens the strip', () => {
		expect(columnPaths('/home')).toEqual(columnPaths('/home/ann/docs').slice(0, 2));
	});
});

describe('column entries', () => {
	it('lists folders first in locale order and drops the parent entry and hidden ones', () => {
		const entries = [
			makeFileEntry('b.txt', '/x/b.txt'),
			makeFileEntry('..', '/'),
			makeFileEntry('file10', '/x/file10'),
			makeFileEntry('file9', '/x/file9'),
			makeFileEntry('Zed', '/x/Zed', { is_dir: true }),
			makeFileEntry('alpha', '/x/alpha', { is_dir: true }),
			makeFileEntry('.hidden', '/x/.hidden')
		];
		const names = columnEntries(entries, (e) => !e.name.startsWith('.')).map((e) => e.name);
		expect(names).toEqual(['alpha', 'Zed', 'b.txt', 'file9', 'file10']);
	});
});
