// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { getCodeLanguage } from '$lib/metadata/code-file/code-language-map';
import { formatMetadataSemiboldHtml as semibold } from '$lib/metadata/model/metadata-html.logic';
import { extractCodeMetadata } from './code-plugin';

describe('code metadata extract', () => {
	it.each([
		['main.rs', { LineCount: '42' }, { language: 'Rust', languageFormatted: semibold('Rust'), lineCount: 42, lineCountFormatted: semibold(42) }],
		['a.ts', { LineCount: '7.9' }, { language: 'TypeScript', languageFormatted: semibold('TypeScript'), lineCount: 7, lineCountFormatted: semibold(7) }],
		['a.py', { LineCount: '0' }, { language: 'Python', languageFormatted: semibold('Python'), lineCount: 0, lineCountFormatted: semibold(0) }],
		['a.py', { LineCount: '-3' }, { language: 'Python', languageFormatted: semibold('Python') }],
		['a.py', { LineCount: 'many' }, { language: 'Python', languageFormatted: semibold('Python') }],
		['a.py', { LineCount: ' ' }, { language: 'Python', languageFormatted: semibold('Python') }],
		['a.py', {}, { language: 'Python', languageFormatted: semibold('Python') }]
	])('%s with %j', (name, raw, expected) => {
		expect(extractCodeMetadata({ name }, raw)).toEqual(expected);
	});
});

describe('code language map', () => {
	it.each([
		['Makefile', 'Makefile', 'makefile'],
		['GNUmakefile', 'Makefile', 'makefile'],
		['Containerfile', 'Containerfile', 'dockerfile'],
		['README', 'Unknown', 'plaintext'],
		['App.TSX', 'TSX', 'tsx'],
		['x.hpp', 'C++', 'cpp'],
		['model.nlogox', 'NetLogo', 'xml'],
		['model.nls', 'NetLogo', 'python'],
		['build.dockerfile', 'Dockerfile', 'dockerfile'],
		['a.weird', 'Weird', 'plaintext'],
		['a.abc', 'ABC', 'plaintext'],
		['a.proto', 'Proto', 'plaintext'],
		['a.vb', 'VB', 'plaintext'],
		['.bashrc', 'Bashrc', 'plaintext']
	])('%s is %s', (name, label, highlightId) => {
		expect(getCodeLanguage(name)).toEqual({ label, highlightId });
	});
});
