// @vitest-environment node
// The honesty checks on small pages: each flags the fault it is for, naming page and fact, and
// passes the page written as the conventions ask.
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { sdkCompilerOptions } from '../scripts/sdk.mjs';
import {
	anchorOf,
	checkApiMembers,
	checkCoreCommands,
	checkDescriptions,
	checkedPage,
	checkHeadings,
	checkIds,
	checkIndexCards,
	checkLinks,
	checkLinuxOnly,
	checkSettingsPaths,
	checkShortcuts,
	checkTypeScript,
	type CheckedPage
} from './honesty';
import type { DocManifestPage } from './types';

const UI = path.resolve(import.meta.dirname, '../../..');

function page(slug: string, markdown: string, fields: Partial<DocManifestPage> = {}, setId = 'quorex'): CheckedPage {
	const filePath = slug === '' ? `content/${setId}/index.md` : `content/${setId}/${slug}.md`;
	const title = fields.title ?? 'Sort files';
	const record: DocManifestPage = { slug, aliases: [], href: `/${setId}/${slug}`, title, description: '', hidden: false, filePath, aiDisclosure: true, ...fields };
	return checkedPage(setId, record, markdown);
}

const COMMANDS = [
	{ id: 'core.help.open', label: 'Help', shortcuts: ['F1'] },
	{ id: 'core.tab.new', label: 'New Tab', shortcuts: ['Ctrl+T'] },
	{ id: 'core.nav.back', label: 'Go Back', shortcuts: ['Alt+←'] }
];

describe('the honesty checks', () => {
	it('find a heading that is not the title, a second level-1 heading and a missing body', () => {
		expect(checkHeadings([page('a/sort-files', '# Sort files\n\nText.\n')])).toEqual([]);
		expect(checkHeadings([page('a/sort-files', '# Sorting\n\nText.\n\n# More\n')])).toEqual([
			'quorex:content/quorex/a/sort-files.md: does not open with "# Sort files"',
			'quorex:content/quorex/a/sort-files.md: has 2 level-1 headings'
		]);
		expect(checkHeadings([page('a/sort-files', '# Sort files\n\n<!-- generated: commands -->\n')])).toEqual([
			'quorex:content/quorex/a/sort-files.md: has no text below its heading'
		]);
	});

	it.each([
		['', 'has no description'],
		['Sort `files` by any column of the Details view, in either direction, and keep it per folder.', 'has Markdown in its description'],
		['Too short.', 'has a description of 10 characters (60 to 160)']
	])('find the description %j', (description, fact) => {
		expect(checkDescriptions([page('a/sort-files', '# Sort files\n', { description })])[0]).toContain(fact);
	});

	it('follow links to pages and their headings, and find dead links, foreign sets and outside schemes', () => {
		const target = page('b/filter-files', '# Filter files\n\n## Filter by "name" & size\n\nText.\n', { title: 'Filter files' });
		const other = page('c/other', '# Other\n', { title: 'Other' }, 'quorex-developer');
		const good = page(
			'a/sort-files',
			'# Sort files\n\n## Steps\n\nSee [Filter](../b/filter-files.md#filter-by-name--size), [steps](#steps) and [web](https://example.org).\n\n' +
				'<div class="help-cards">\n<a class="help-card" href="../b/filter-files.md"><strong>Filter files</strong><span>x</span></a>\n</div>\n'
		);
		expect(checkLinks([good, target, other])).toEqual([]);
		const bad = page(
			'a/sort-files',
			'# Sort files\n\n[a](../b/missing.md) [b](../b/filter-files.md#nowhere) [c](http://example.org) [d](../../quorex-developer/c/other.md) [e](/quorex/b/filter-files)\n'
		);
		expect(checkLinks([bad, target, other])).toEqual([
			'quorex:content/quorex/a/sort-files.md: links to "../b/missing.md", which is no page',
			'quorex:content/quorex/a/sort-files.md: links to "../b/filter-files.md#nowhere", but quorex:content/quorex/b/filter-files.md has no heading with the anchor "#nowhere"',
			'quorex:content/quorex/a/sort-files.md: links to "http://example.org"; outside links are https: only',
			'quorex:content/quorex/a/sort-files.md: links to "../../quorex-developer/c/other.md" in the other documentation set, which the Help tab cannot follow',
			`quorex:content/quorex/a/sort-files.md: links to "/quorex/b/filter-files", which is not a relative path to a page's .md file`
		]);
		expect(anchorOf("What's new in Quorex 1.0?")).toBe('whats-new-in-quorex-10');
	});

	it('find an index page whose cards leave out, reorder or misname its pages and subsections', () => {
		const a = page('s/a', '# A\n', { title: 'A', order: 1 });
		const b = page('s/b', '# B\n', { title: 'B', order: 2 });
		const sub = page('s/sub', '# Sub\n', { title: 'Sub' });
		const section = { id: 's', title: 'S', order: 1, pages: [a.page, b.page], sections: [{ id: 's/sub', title: 'Sub', order: 1, pages: [], sections: [], indexPage: sub.page }], indexPage: undefined };
		const card = (href: string, title: string) => `<a class="help-card" href="${href}"><strong>${title}</strong><span>Summary.</span></a>`;
		const index = (cards: string[]) => page('s', `# S\n\nText.\n\n<div class="help-cards">\n${cards.join('\n')}\n</div>\n`, { title: 'S' });
		const set = (p: CheckedPage) => ({ id: 'quorex', looseTopPages: [], sections: [{ ...section, indexPage: p.page }] });
		const good = index([card('./a.md', 'A'), card('./b.md', 'B'), card('./sub/index.md', 'Sub')]);
		expect(checkIndexCards([good, a, b, sub], set(good))).toEqual([]);
		const reordered = index([card('./b.md', 'B'), card('./a.md', 'A')]);
		expect(checkIndexCards([reordered, a, b, sub], set(reordered))).toEqual([
			'quorex:content/quorex/s.md: has the cards ["./b.md","./a.md"], not ["./a.md","./b.md","./sub/index.md"]'
		]);
		const misnamed = index([card('./a.md', 'A'), card('./b.md', 'Bee'), card('./sub/index.md', 'Sub')]);
		expect(checkIndexCards([misnamed, a, b, sub], set(misnamed))).toEqual(['quorex:content/quorex/s.md: card 2 is titled "Bee", not "B"']);
	});

	it('find ids, core commands and interface members the program does not have', () => {
		const p = page(
			'a/sort-files',
			'# Sort files\n\nRun `core.help.open`, not `core.help.close`; the core answers `read_directory_cmd`, not `list_folder_cmd`.\n\n' +
				'```ts\nawait api.files.readText(path);\nawait api.files.slurp(path);\napi.invoke("x");\n```\n\nPaths like `~/.quorex.d` are no ids.\n'
		);
		expect(checkIds([p], new Set(['core.help.open']))).toEqual([
			'quorex:content/quorex/a/sort-files.md: names "core.help.close", which is no registered command, module, plug-in or event'
		]);
		expect(checkCoreCommands([p], new Set(['read_directory_cmd']))).toEqual([
			'quorex:content/quorex/a/sort-files.md: names the core command "list_folder_cmd", which the command table does not have'
		]);
		expect(checkApiMembers([p], new Set(['files.readText', 'invoke']))).toEqual([
			'quorex:content/quorex/a/sort-files.md: names "api.files.slurp", which the plug-in interface object does not have'
		]);
	});

	it.each([
		['Press `F1` to open Help.', []],
		['- Open a **New Tab** with `Ctrl+T`.', []],
		['| New Tab | `core.tab.new` | `Ctrl+T` |\n| --- | --- | --- |\n| Help | `core.help.open` | `F1` |', []],
		['Press `F2` anywhere.', ['gives "F2", which is no command\'s default shortcut']],
		['Run `core.help.open` with `Ctrl+T`.', ['gives "Ctrl+T" beside "Help" (core.help.open), but it is the default shortcut of core.tab.new']],
		['Go Back with `Alt+Left`.', ['gives "Alt+Left", which is no command\'s default shortcut']],
		['On a Mac, `Cmd+T`.', ['gives the macOS shortcut "Cmd+T"']],
		['Choose **Help** or press `Ctrl+T`.', ['gives "Ctrl+T" beside "Help" (core.help.open), but it is the default shortcut of core.tab.new']],
		['Help yourself to a New Tab with `Ctrl+T`.', []],
		['Press `Esc` to close the dialog.', []],
		['Open **Help** with `Enter`.', ['gives "Enter", which is no command\'s default shortcut']]
	])('check the shortcut in %j', (text, facts) => {
		const failures = checkShortcuts([page('a/sort-files', `# Sort files\n\n${text}\n`)], COMMANDS);
		expect(failures.map((f) => f.replace('quorex:content/quorex/a/sort-files.md: ', ''))).toEqual(facts);
	});

	it('find a settings path whose first part is no category', () => {
		const p = page('a/sort-files', '# Sort files\n\nOpen Settings → Appearance → Theme, then Settings → **Open Behavior**, then Settings → Looks.\n');
		expect(checkSettingsPaths([p], ['Appearance', 'Open Behavior'])).toEqual([
			'quorex:content/quorex/a/sort-files.md: names "Settings → Looks.", which begins with no settings category'
		]);
	});

	it('compile each ts example against the SDK and name the page, block and line of an error', () => {
		const p = page(
			'a/first',
			'# First\n\n```ts\nimport { definePlugin, type QuorexPlugin } from \'@quorex/plugin-api\';\nconst plugin: QuorexPlugin = { id: "a.b", name: "A", version: "1.0.0" };\nvoid definePlugin;\nvoid plugin;\n```\n\n' +
				'```ts\nimport type { QuorexPlugin } from \'@quorex/plugin-api\';\nconst plugin: QuorexPlugin = { id: 1 };\n```\n\n```text\nnot code\n```\n\n' +
				'```ts\nimport Panel from \'./Panel.svelte\';\nimport { definePluginManifest } from \'@quorex/plugin-api\';\nvoid Panel;\nvoid definePluginManifest;\n```\n',
			{ title: 'First' },
			'quorex-developer'
		);
		const failures = checkTypeScript([p], sdkCompilerOptions(UI), UI);
		expect(failures).toHaveLength(1);
		expect(failures[0]).toMatch(/^quorex-developer:content\/quorex-developer\/a\/first\.md: ts block 2, line 2: /);
	}, 60_000);

	it('find drive letters, Windows and macOS paths and PowerShell', () => {
		const p = page('a/sort-files', '# Sort files\n\nOpen C:\\Users\\me or /Users/me, not ~/.quorex.\n\n```powershell\nGet-ChildItem\n```\n');
		expect(checkLinuxOnly([p]).map((f) => f.replace('quorex:content/quorex/a/sort-files.md: ', ''))).toEqual([
			'has a drive letter: "C:\\"',
			'has a Windows path: "\\Users"',
			'has a macOS path: "/Users/"',
			'has a powershell code block'
		]);
		expect(checkLinuxOnly([page('a/sort-files', '# Sort files\n\nQuorex Home is `~/.quorex`; the Trash follows freedesktop.org.\n\n```bash\nls ~/.quorex/plugins\n```\n')])).toEqual([]);
	});
});
