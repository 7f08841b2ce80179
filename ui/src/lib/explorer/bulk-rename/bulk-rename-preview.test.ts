// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
	BULK_RENAME_DEFAULT_OPTIONS,
	MISSING_VALUE_MESSAGE,
	NESTED_SELECTION_MESSAGE,
	SAME_DESTINATION_MESSAGE,
	buildBulkRenamePreview,
	bulkRenameDestination,
	bulkRenamePaths,
	hasNestedBulkRenameSelection,
	splitBulkRenameName,
	validateBulkRenameName,
	type BulkRenameFile,
	type BulkRenameOptions,
	type BulkRenamePreviewInput
} from './bulk-rename-preview';
import { applyBulkRenameModifiers, canonicalBulkRenameValue, metadataVariableKey, parseBulkRenameTemplate } from './bulk-rename-template';

const file = (name: string, dir = '/d'): BulkRenameFile => ({ name, path: `${dir}/${name}`, is_dir: false });
const folder = (name: string, dir = '/d'): BulkRenameFile => ({ name, path: `${dir}/${name}`, is_dir: true });

function preview(
	files: BulkRenameFile[],
	pattern: string,
	template: string,
	extra: Partial<Omit<BulkRenamePreviewInput, 'options'>> & { options?: Partial<BulkRenameOptions> } = {}
) {
	return buildBulkRenamePreview({
		files,
		pattern,
		template,
		platform: 'linux',
		metadata: new Map(),
		loading: new Set(),
		...extra,
		options: { ...BULK_RENAME_DEFAULT_OPTIONS, ...extra.options }
	});
}

const shown = (p: ReturnType<typeof preview>) => p.rows.map((r) => [r.proposedName, r.status, r.message ?? '']);

describe('template parsing', () => {
	it.each([
		['{{file.stem', 'Unclosed variable token'],
		['a{{  }}b', 'Empty variable token'],
		['{{file.metadata["x|y"]["k}}', 'Unterminated quote in variable'],
		['{{file.stem|}}', 'Empty modifier'],
		['{{file.stem|reverse}}', 'Unknown variable modifier "reverse"'],
		['{{file.metadata.size|pad:0}}', 'pad width must be between 1 and 100'],
		['{{file.index|pad:101}}', 'pad width must be between 1 and 100'],
		['{{file.name}}', 'Unknown variable "file.name"'],
		['{{file.metadata["a\\b"]["k"]}}', 'Unknown variable "file.metadata["a\\b"]["k"]"']
	])('%s is the template error %s', (template, error) => {
		expect(parseBulkRenameTemplate(template)).toEqual({ ok: false, error });
	});

	it('merges literals, keeps an escaped "{{" literal, and lists each metadata variable once', () => {
		const parsed = parseBulkRenameTemplate('\\{{x}} {{ file.stem | upper }}-{{file.metadata.size}}{{file.metadata["p|q"]["k"]|trim}}{{file.metadata.size|pad:4}}');
		expect(parsed).toMatchObject({
			ok: true,
			segments: [
				{ type: 'literal', value: '{{x}} ' },
				{ type: 'variable', variable: { type: 'file', key: 'stem', modifiers: [{ type: 'upper' }] } },
				{ type: 'literal', value: '-' },
				{ type: 'variable', variable: { type: 'metadata', providerId: 'quorex.metadata.base', fieldKey: 'size', shortKey: 'size' } },
				{ type: 'variable', variable: { type: 'metadata', providerId: 'p|q', fieldKey: 'k', modifiers: [{ type: 'trim' }] } },
				{ type: 'variable', variable: { type: 'metadata', fieldKey: 'size', modifiers: [{ type: 'pad', width: 4 }] } }
			],
			metadataVariables: [
				{ providerId: 'quorex.metadata.base', fieldKey: 'size' },
				{ providerId: 'p|q', fieldKey: 'k' }
			]
		});
	});

	it.each([
		['7', [{ type: 'pad', width: 3 }], '007'],
		['-7', [{ type: 'pad', width: 3 }], '-07'],
		['3.5', [{ type: 'pad', width: 5 }], '003.5'],
		['12345', [{ type: 'pad', width: 3 }], '12345'],
		['abc', [{ type: 'pad', width: 3 }], null],
		['  Ab ', [{ type: 'trim' }, { type: 'lower' }], 'ab']
	] as const)('modifiers turn %j into %j', (value, modifiers, expected) => {
		expect(applyBulkRenameModifiers(value, modifiers as never)).toBe(expected);
	});

	it.each([
		[new Date(Date.UTC(2024, 2, 5, 23, 0)), '2024-03-05'],
		[new Date(NaN), null],
		[1.5, '1.5'],
		[Infinity, null],
		[false, 'false'],
		[['a', 2], 'a, 2'],
		[['a', null], null],
		['', null],
		[{ a: 1 }, null]
	])('the metadata value %j is %j', (value, expected) => {
		expect(canonicalBulkRenameValue(value)).toBe(expected);
	});
});

describe('names', () => {
	it.each([
		['archive.tar.gz', false, 'archive.tar', 'gz'],
		['.profile', false, '.profile', ''],
		['trailing.', false, 'trailing.', ''],
		['photos.2024', true, 'photos.2024', '']
	])('%s splits into %s and %s', (name, isDir, stem, extension) => {
		expect(splitBulkRenameName(name, isDir)).toEqual({ stem, extension });
	});

	it.each([
		['', 'linux', 'Name cannot be empty'],
		['..', 'linux', '".." is not a valid name'],
		['a\0b', 'linux', 'Name contains a null character'],
		['a/b', 'linux', 'Name contains a path separator'],
		['a\\b', 'linux', null],
		['a:b?.txt', 'linux', null],
		['name.', 'linux', null],
		['con.txt', 'linux', null],
		['a\\b', 'windows', 'Name contains a path separator'],
		['a:b', 'windows', 'Name contains a character Windows does not allow'],
		['name. ', 'windows', 'Windows names cannot end with a dot or space'],
		['con.txt', 'windows', '"CON" is reserved by Windows'],
		['Nul.tar.gz', 'windows', '"NUL" is reserved by Windows'],
		['COM0', 'windows', null]
	])('%j on %s: %j', (name, platform, expected) => {
		expect(validateBulkRenameName(name, platform)).toBe(expected);
	});

	it('joins destinations with the path’s own separator', () => {
		expect(bulkRenameDestination({ path: '/d/a.txt' }, 'b.txt')).toBe('/d/b.txt');
		expect(bulkRenameDestination({ path: '/a.txt' }, 'b.txt')).toBe('/b.txt');
		expect(bulkRenameDestination({ path: 'C:\\d\\a.txt' }, 'b.txt')).toBe('C:\\d\\b.txt');
	});

	it.each([
		[['/d/a', '/d/b'], false],
		[['/d/a', '/d/a/b.txt'], true],
		[['/d/ab', '/d/a'], false],
		[['C:\\D\\a', 'c:\\d\\A\\x'], true],
		[['/d/A', '/d/a/x'], false]
	])('nested %j: %s', (paths, nested) => {
		expect(hasNestedBulkRenameSelection(paths)).toBe(nested);
	});
});

describe('preview', () => {
	it('numbers the renamed files in order: ^.*$ with img-{{file.index|pad:3}}', () => {
		const p = preview([file('a.jpg'), file('b.jpg'), file('c.jpg')], '^.*$', 'img-{{file.index|pad:3}}');
		expect(shown(p)).toEqual([
			['img-001.jpg', 'changed', ''],
			['img-002.jpg', 'changed', ''],
			['img-003.jpg', 'changed', '']
		]);
		expect(bulkRenamePaths(p.rows)).toEqual([
			{ source: '/d/a.jpg', destination: '/d/img-001.jpg' },
			{ source: '/d/b.jpg', destination: '/d/img-002.jpg' },
			{ source: '/d/c.jpg', destination: '/d/img-003.jpg' }
		]);
	});

	it('gives an unchanged file no index, so the next file takes its number; total counts only renamed files', () => {
		const p = preview([file('a1.jpg'), file('keep.jpg'), file('c1.jpg'), file('img-2.jpg')], '^[a-z]1$', 'img-{{file.index}}-of-{{file.total}}');
		expect(shown(p)).toEqual([
			['img-1-of-2.jpg', 'changed', ''],
			['keep.jpg', 'unchanged', ''],
			['img-2-of-2.jpg', 'changed', ''],
			['img-2.jpg', 'unchanged', '']
		]);
	});

	it('matches the stem unless the extension is included; a leading-dot name is all stem', () => {
		const files = [file('archive.tar.gz'), file('.profile')];
		expect(shown(preview(files, '^(.*)$', '$1-x'))).toEqual([
			['archive.tar-x.gz', 'changed', ''],
			['.profile-x', 'changed', '']
		]);
		expect(shown(preview(files, '\\.', '_', { options: { includeExtension: true } }))).toEqual([
			['archive_tar_gz', 'changed', ''],
			['_profile', 'changed', '']
		]);
		expect(shown(preview([folder('a.b')], '\\.', '-'))).toEqual([['a-b', 'changed', '']]);
	});

	it('expands capture references and honours the case and replace-all options', () => {
		const files = [file('Shot_12_b.png')];
		expect(shown(preview(files, '(?<word>[a-z]+)_(\\d)(\\d)', '$3$2-$<word>-$$-$&-$0-$9'))[0][0]).toBe('S21-hot-$-hot_12-$0-$9_b.png');
		expect(shown(preview(files, '_', '.', { options: { replaceAll: false } }))[0][0]).toBe('Shot.12_b.png');
		expect(shown(preview(files, 'shot', 'x'))[0][1]).toBe('unchanged');
		expect(shown(preview(files, 'shot', 'x', { options: { matchCase: false } }))[0][0]).toBe('x_12_b.png');
		// "$10" takes group 1 and a literal 0 when there is no tenth group.
		expect(shown(preview([file('ab.txt')], '(a)(b)', '$10'))[0][0]).toBe('a0.txt');
	});

	it('makes every row invalid on a template error, a pattern error or a nested selection', () => {
		const files = [folder('a'), file('x.txt', '/d/a')];
		const template = preview(files, 'x', '{{file.stem');
		expect(template.templateError).toBe('Unclosed variable token');
		expect(shown(template)).toEqual([
			[null, 'invalid', 'Unclosed variable token'],
			[null, 'invalid', 'Unclosed variable token']
		]);
		const pattern = preview(files, '(', 'y');
		expect(pattern.patternError).toMatch(/Invalid regular expression|Unterminated group/);
		expect(pattern.rows.every((r) => r.status === 'invalid' && r.message === pattern.patternError)).toBe(true);
		const nested = preview(files, 'x', 'y');
		expect(nested.rows.every((r) => r.status === 'invalid' && r.message === NESTED_SELECTION_MESSAGE)).toBe(true);
		expect(nested.renameRows).toEqual([]);
	});

	it('makes only the row whose metadata value is missing invalid', () => {
		const key = metadataVariableKey({ providerId: 'quorex.metadata.base', fieldKey: 'created' });
		const metadata = new Map([
			['/d/a.jpg', new Map<string, string | null>([[key, '2024-01-02']])],
			['/d/b.jpg', new Map([[key, null]])]
		]);
		const p = preview([file('a.jpg'), file('b.jpg'), file('c.jpg')], '^', '{{file.metadata.created}} ', {
			metadata,
			loading: new Set(['/d/c.jpg'])
		});
		expect(shown(p)).toEqual([
			['2024-01-02 a.jpg', 'changed', ''],
			[null, 'invalid', MISSING_VALUE_MESSAGE],
			[null, 'loading', 'Loading metadata…']
		]);
	});

	it('marks clashing destinations and names the platform refuses', () => {
		const files = [file('a.txt'), file('b.txt'), file('c.txt')];
		expect(shown(preview(files, '^[ab]$', 'same'))).toEqual([
			['same.txt', 'invalid', SAME_DESTINATION_MESSAGE],
			['same.txt', 'invalid', SAME_DESTINATION_MESSAGE],
			['c.txt', 'unchanged', '']
		]);
		// Destinations that differ only in case clash on Windows; on Linux they are two names.
		const caseOnly = [file('x1.txt'), file('X2.txt')];
		expect(shown(preview(caseOnly, '\\d', '', { platform: 'windows' })).map((r) => r[1])).toEqual(['invalid', 'invalid']);
		expect(shown(preview(caseOnly, '\\d', '', { platform: 'linux' }))).toEqual([
			['x.txt', 'changed', ''],
			['X.txt', 'changed', '']
		]);
		expect(shown(preview([file('a.txt')], '^a$', 'b/c'))[0]).toEqual(['b/c.txt', 'invalid', 'Name contains a path separator']);
		expect(shown(preview([file('a.txt')], '^a$', 'con', { platform: 'windows' }))[0][2]).toBe('"CON" is reserved by Windows');
		expect(shown(preview([file('a.txt')], '^a$', 'con'))[0][1]).toBe('changed');
	});
});
