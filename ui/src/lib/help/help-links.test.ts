// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { hrefToDocSlug, resolveDocLinkSlugFromPage, resolveDocSidebarIcon, transformDocHref } from './help-doc-links';
import { posixBasename, posixDirname, posixJoin, posixNormalize } from './posix-path.logic';
import { getHelpModifierLabel } from './help-display.logic';
import { highlightRect } from './help.highlight.logic';

const PAGE = 'documentation/user/get-started/intro.md';

describe('documentation links', () => {
	it.each([
		['guide/index.md#setup', 'guide#setup'],
		['index.md', '.'],
		['./index.md#top', '#top'],
		['./guide.md', 'guide'],
		['./guide.md#a', './guide#a'],
		['GUIDE.MD', 'GUIDE'],
		['./', '.'],
		['./#x', '#x'],
		['#only', '#only'],
		['', ''],
		['HTTPS://example.com/a.md', 'HTTPS://example.com/a.md'],
		['mailto:a@b.c', 'mailto:a@b.c']
	])('transformDocHref(%j) = %j', (href, out) => {
		expect(transformDocHref(href)).toBe(out);
	});

	it.each([
		['./basics#x', 'basics'],
		['.', ''],
		['', undefined],
		['#x', undefined],
		['tel:123', undefined]
	])('hrefToDocSlug(%j) = %j', (href, out) => {
		expect(hrefToDocSlug(href)).toBe(out);
	});

	it.each([
		['../basics/index.md', 'basics'],
		['./', ''],
		['https://example.com', undefined],
		['../../developer/x.md', 'x'],
		['../../../README.md', undefined],
		['setup', 'get-started/setup'],
		['../index.md#top', ''],
		['..\\basics\\files.md', 'basics/files']
	])('resolveDocLinkSlugFromPage(%j) = %j', (href, out) => {
		expect(resolveDocLinkSlugFromPage(href, PAGE)).toBe(out);
	});

	it('paths treat backslashes as slashes', () => {
		expect([posixNormalize('a\\b\\..\\c'), posixJoin('a/', './b', '../c'), posixDirname('a\\b\\c.md'), posixBasename('a\\b\\c.md'), posixDirname('c.md')]).toEqual([
			'a/c',
			'a/c',
			'a/b',
			'c.md',
			'.'
		]);
	});

	it('icons, the key label and outline boxes', () => {
		expect([resolveDocSidebarIcon('p', 's'), resolveDocSidebarIcon(undefined, 's'), resolveDocSidebarIcon()]).toEqual(['p', 's', undefined]);
		expect([getHelpModifierLabel('linux'), getHelpModifierLabel('windows'), getHelpModifierLabel('macos')]).toEqual(['Alt', 'Alt', '⌥ Option']);
		expect(highlightRect({ left: 10, top: 20, width: 3, height: 30 })).toEqual({ left: 12, top: 22, width: 0, height: 26 });
	});
});
