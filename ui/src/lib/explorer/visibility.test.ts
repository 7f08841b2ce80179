import { describe, expect, it } from 'vitest';
import { compileHiddenGlobMatchers, isExplorerEntryGloballyVisible, normalizeHiddenFileGlobs } from './visibility';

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
});
