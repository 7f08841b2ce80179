// @vitest-environment node
import picomatch from 'picomatch';
import { describe, expect, it } from 'vitest';
import { makeFileEntry } from './file-entry';
import {
	compileHiddenGlobMatchers,
	filterPlainVisible,
	hiddenGlobsReady,
	isExplorerEntryGloballyVisible,
	matchesHiddenGlobMatchers,
	normalizeHiddenFileGlobs
} from './visibility';

describe('literal patterns, before the glob engine loads', () => {
	// Matched without the engine, as the engine matches them: case folded for a Windows path.
	const literals = ['.DS_Store', 'Thumbs.db', 'a$b^c|d', 'x"y', '~', '.', '..', 'ǅa', 'K', 'ſ', '/home/u/.cache', '/x/../y', '/a//b', 'foo/', './foo'];
	const inputs = ['.ds_store', '.DS_STORE', 'thumbs.DB', 'A$B^C|D', 'X"Y', '~', '.', '..', 'ǆA', 'Ǆa', 'k', 'K', 's', 'S', 'ſ', 'aXb', '/HOME/U/.CACHE', '/X/../Y', '/x/y', '/A//B', '/a/b', 'FOO/', './foo', './FOO', 'foo/'];

	it('need no engine and compile at once', () => {
		expect(hiddenGlobsReady([...literals, ' Thumbs.db '])).toBeNull();
		expect(() => compileHiddenGlobMatchers(literals)).not.toThrow();
	});

	it.each(literals)('%s matches what the engine matches, in either case', (pattern) => {
		const compiled = compileHiddenGlobMatchers([pattern]);
		const folded = picomatch(pattern, { dot: true, nocase: true });
		const onWindows = (text: string) => (text.includes('/') ? text.replaceAll('/', '\\') : `C:\\p\\${text}`);
		// A name pattern meets names, a path pattern whole paths.
		for (const text of inputs.filter((t) => t.includes('/') === pattern.includes('/'))) {
			const name = text.includes('/') ? 'n' : text;
			expect(matchesHiddenGlobMatchers(name, onWindows(text), compiled), text).toBe(folded(text));
			expect(matchesHiddenGlobMatchers(name, text.includes('/') ? text : `/p/${text}`, compiled), text).toBe(text === pattern);
		}
	});
});

await hiddenGlobsReady(['*']);

describe('entry visibility', () => {
	const defaults = compileHiddenGlobMatchers(['.DS_Store']);

	it.each([
		['.ds_store', 'C:\\photos\\.ds_store', true, false],
		['.DS_Store', '/photos/.DS_Store', true, false],
		['.ds_store', '/photos/.ds_store', true, true],
		['.gitignore', '/p/.gitignore', false, false],
		['.gitignore', '/p/.gitignore', true, true],
		['..', '/p', false, true],
		['notes.txt', '/p/notes.txt', false, true]
	])('%s at %s (hidden shown: %s) is visible: %s', (name, path, showHidden, visible) => {
		expect(isExplorerEntryGloballyVisible(name, path, showHidden, defaults)).toBe(visible);
	});

	it('matches path patterns against slashed paths and skips patterns that do not compile', () => {
		const compiled = compileHiddenGlobMatchers(['**/node_modules', '  ', 'ok*', '[']);
		expect(isExplorerEntryGloballyVisible('node_modules', '/src/app/node_modules', true, compiled)).toBe(false);
		expect(isExplorerEntryGloballyVisible('okay.txt', '/x/okay.txt', true, compiled)).toBe(false);
		expect(normalizeHiddenFileGlobs([' a ', 'a', '', 'b'])).toEqual(['a', 'b']);
	});

	it.each([
		['the default pattern', ['.DS_Store']],
		['no pattern', []],
		['literals of one length and a glob', ['Thumbs.db', 'desktop.ini', '*.tmp']],
		['a path pattern', ['**/build/*.o']]
	])('filters a listing as the per-entry test does: %s', (_name, patterns) => {
		const compiled = compileHiddenGlobMatchers(patterns);
		const names = ['..', '.', '.DS_Store', '.ds_store', '.git', 'Thumbs.db', 'thumbs.db', 'desktop.ini', 'a.tmp', 'x.o', 'notes.txt', 'src', 'build', ''];
		const listing = names.flatMap((n) => [
			makeFileEntry(n, `/p/build/${n}`, { is_file: true }),
			makeFileEntry(n, `C:\\p\\${n}`, { is_file: true }),
			makeFileEntry(n, `/p/${n}`, { is_dir: true })
		]);
		for (const showHidden of [false, true]) {
			for (const showFiles of [false, true]) {
				const expected = listing.filter(
					(e) => e.name !== '..' && (showFiles || e.is_dir) && isExplorerEntryGloballyVisible(e.name, e.path, showHidden, compiled)
				);
				expect(filterPlainVisible(listing, showHidden, showFiles, compiled)).toEqual(expected);
			}
		}
	});
});
