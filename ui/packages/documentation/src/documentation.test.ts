// @vitest-environment node
// Every documentation page, read with marked's lexer, checked against the program it describes:
// its heading and description, its links and anchors, the command, module and plug-in ids, core
// commands, shortcuts, settings pages and plug-in interface members it names, its TypeScript
// examples, and the generated pages and tables. A failure names the page and the fact.
// Alone: `cd ui && npx vitest run packages/documentation`.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { marked, type Token, type Tokens } from 'marked';
import ts from 'typescript';
import { beforeAll, describe, expect, it } from 'vitest';
import { generateDocumentation, type Generation } from '../scripts/generate.mjs';
import { SDK_IMPORT_NAME, SDK_SECTION, sdkCompilerOptions } from '../scripts/sdk.mjs';
import { slugFromTitle } from '../scripts/slug.mjs';
import { manifest, loadPage, type DocManifestPage, type DocManifestSection, type DocSetManifest } from './index';
import { pageBody } from './pages';

const PACKAGE = path.resolve(import.meta.dirname, '..');
const UI = path.resolve(PACKAGE, '../..');
const REPO = path.resolve(UI, '..');

// The SDK type reference's pages: one for each public declaration of the plug-in interface.
const SDK_NAMES = `BooleanSettingsField ClipboardAPI ColumnLayoutChangedPayload Command CommandContext CommandContextKey CommandPlacement
CommandPlacementArea CommandPlacementBase CommandProvider CommandShortcut compareSemver ContextMenuPlacementConfig CoreEvents
DatabaseExecuteResult definePlugin definePluginManifest DirectoryMetadataProfile DirectoryMetadataProfileOptions EditorHistoryHandle
EventHandler EventMap EventPayload EventsAPI EventSubscription ExplorerAPI ExtractedMetadata FileBrowserViewProps
FileBrowserViewProvider FileCategory FileEntry FileMatchAPI FileMetadata FileUtilsAPI FilterValueOption FolderSummary GitAPI GitInfo
ItemShortcutConfig JsonValue KnownWorkspaceFolder LayoutSettledPayload LayoutSettledReason manifestIdentity MetadataAPI
MetadataColumnPolicy MetadataProvider MetadataProviderDirectoryStats MetadataSchema MetadataSchemaField ModalAPI ModuleAPI
ModuleInstance ModuleOpenResult ModulePosition ModuleProvider ModuleProviderProps ModulesAPI NotifyAPI NumberSettingsField
parseManifest PathSettingsField PERMISSION_DESCRIPTIONS PERMISSION_RISK PlatformShortcuts PluginAPI PluginBinaryFileSnapshot
PluginBinaryWriteResult PluginCandidateIdentity PluginColumnDefinition PluginColumnType PluginDatabaseAPI PluginDatabaseMigration
PluginDatabaseSchema PluginDatabaseSchemaOperations PluginDatabaseTransaction PluginDirectoryReadResult PluginDirectoryWatch
PluginEvents PluginFileError PluginFileErrorCode PluginFileFailure PluginIdentity PluginIdentityProjection PluginIndexDefinition
PluginManifest PluginPaneColumn PluginPaneContext PluginPaneListing PluginPaneNavigation PluginPaneSelection PluginPaneSort
PluginPaneView PluginPaneWorkspaceFolder PluginPathOutcome PluginPermission PluginProvider PluginSettings PluginSettingsChange
PluginSettingsComponentProps PluginSettingsSchema PluginSettingsSubscription PluginStorageAPI PluginTableDefinition
PluginTextFileSnapshot PluginTextWriteResult PreviewAPI PreviewDestination PreviewDestinationCapabilities PreviewProvider
PreviewSession PreviewSessionFactoryProps PreviewSurfaceProps PreviewToolbarContributionProps PreviewToolbarEditorState
ProviderType QuorexPlugin RawMetadata ReadonlyAppSettings RepositoryLanguage satisfiesMinVersion SelectSettingsField SettingsField
SettingsFieldBase SettingsFieldType ShortcutDefinition StringSettingsField SUPPORTED_PLUGIN_API_VERSION
ThumbnailIntrinsicDimensions ThumbnailProviderProps ToolbarContext ToolbarPlacementConfig ToolbarSubToolbarProps
validateIdentityProjections validateManifest validatePluginId validateSemver ValidationResult ViewAPI ViewColumnDefinition
ViewItemSizePreset WorkspaceFolderCalendarValue WorkspaceFolderFileRef WorkspaceFolderPropertyDefinition
WorkspaceFolderPropertyOption WorkspaceFolderPropertyType WorkspaceFolderPropertyValue WorkspaceFolderPropertyWrite
WorkspaceFoldersAPI WorkspaceFolderSchema`.split(/\s+/);

// Names the plug-in interface does not declare today: their pages are left out until it does.
const NOT_IN_SDK = new Set(
	`BooleanSettingsField ClipboardAPI ColumnLayoutChangedPayload CommandPlacementBase CoreEvents EventMap EventPayload EventsAPI
ExplorerAPI FileBrowserViewProps FileMatchAPI FileUtilsAPI FolderSummary GitAPI ItemShortcutConfig JsonValue LayoutSettledPayload
MetadataSchema ModalAPI ModuleAPI ModuleProviderProps ModulesAPI NotifyAPI NumberSettingsField PathSettingsField
PluginCandidateIdentity PluginDirectoryReadResult PluginDirectoryWatch PluginEvents PluginFileErrorCode PluginFileFailure
PluginPaneColumn PluginPaneContext PluginPaneListing PluginPaneNavigation PluginPaneSelection PluginPaneSort PluginPaneView
PluginPaneWorkspaceFolder PluginPathOutcome PluginSettingsComponentProps PluginSettingsSubscription PluginTextFileSnapshot
PluginTextWriteResult PreviewSurfaceProps PreviewToolbarContributionProps ProviderType SelectSettingsField SettingsFieldType
StringSettingsField ThumbnailIntrinsicDimensions ToolbarSubToolbarProps ViewAPI ViewColumnDefinition ViewItemSizePreset
WorkspaceFolderCalendarValue WorkspaceFolderPropertyDefinition WorkspaceFolderPropertyOption WorkspaceFolderPropertyType
WorkspaceFolderPropertyValue WorkspaceFolderPropertyWrite WorkspaceFoldersAPI WorkspaceFolderSchema`.split(/\s+/)
);

interface Page {
	set: DocSetManifest;
	page: DocManifestPage;
	/** "<set>:<file path>", how failures name the page. */
	name: string;
	markdown: string;
	tokens: Token[];
	units: Unit[];
	generated: boolean;
	sdk: boolean;
}

/** A paragraph, heading, list item (without its nested lists), table row, code block or HTML block. */
interface Unit {
	kind: string;
	text: string;
	codespans: string[];
	links: string[];
	code?: { lang: string; text: string };
}

const HREF = /href="([^"]*)"/g;

function inline(tokens: Token[] | undefined, unit: Unit): void {
	for (const token of tokens ?? []) {
		switch (token.type) {
			case 'codespan':
				unit.codespans.push((token as Tokens.Codespan).text.replace(/&amp;/g, '&').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&#39;/g, "'"));
				unit.text += (token as Tokens.Codespan).text;
				break;
			case 'link':
				unit.links.push((token as Tokens.Link).href);
				inline((token as Tokens.Link).tokens, unit);
				break;
			case 'html':
				for (const match of (token as Tokens.HTML).text.matchAll(HREF)) unit.links.push(match[1]);
				break;
			default:
				if ('tokens' in token && Array.isArray(token.tokens)) inline(token.tokens as Token[], unit);
				else if ('text' in token && typeof token.text === 'string') unit.text += token.text;
		}
	}
}

const newUnit = (kind: string): Unit => ({ kind, text: '', codespans: [], links: [] });

function units(tokens: Token[], out: Unit[] = []): Unit[] {
	for (const token of tokens) {
		if (token.type === 'heading' || token.type === 'paragraph' || token.type === 'text') {
			const unit = newUnit(token.type);
			inline('tokens' in token && token.tokens ? (token.tokens as Token[]) : [token], unit);
			out.push(unit);
		} else if (token.type === 'list') {
			for (const item of (token as Tokens.List).items) {
				const unit = newUnit('list item');
				const nested: Token[] = [];
				for (const part of item.tokens) {
					if (part.type === 'list' || part.type === 'code' || part.type === 'blockquote') nested.push(part);
					else if (part.type === 'text' || part.type === 'paragraph') inline((part as Tokens.Text).tokens ?? [part], unit);
				}
				out.push(unit);
				units(nested, out);
			}
		} else if (token.type === 'table') {
			const table = token as Tokens.Table;
			for (const row of [table.header, ...table.rows]) {
				const unit = newUnit('table row');
				for (const cell of row) {
					inline(cell.tokens, unit);
					unit.text += ' | ';
				}
				out.push(unit);
			}
		} else if (token.type === 'blockquote') {
			units((token as Tokens.Blockquote).tokens, out);
		} else if (token.type === 'code') {
			const code = token as Tokens.Code;
			out.push({ ...newUnit('code'), code: { lang: (code.lang ?? '').trim(), text: code.text } });
		} else if (token.type === 'html') {
			const unit = newUnit('html');
			unit.text = (token as Tokens.HTML).text;
			for (const match of unit.text.matchAll(HREF)) unit.links.push(match[1]);
			out.push(unit);
		}
	}
	return out;
}

/** A heading's anchor as GitHub makes it. */
const anchorOf = (text: string) =>
	text
		.trim()
		.toLowerCase()
		.replace(/[^\p{L}\p{N}\s_-]/gu, '')
		.replace(/\s/g, '-');

function anchors(page: Page): Set<string> {
	const seen = new Map<string, number>();
	const found = new Set<string>();
	for (const unit of page.units) {
		if (unit.kind !== 'heading') continue;
		const base = anchorOf(unit.text);
		const count = seen.get(base) ?? 0;
		seen.set(base, count + 1);
		found.add(count === 0 ? base : `${base}-${count}`);
	}
	return found;
}

const codeTexts = (page: Page) => page.units.flatMap((u) => [...u.codespans, ...(u.code ? [u.code.text] : [])]);

const SHORTCUT = /^(?:(?:Ctrl|Alt|Shift|Super)\+)+(?:\S+)$|^F(?:[1-9]|1[0-2])$|^(?:Enter|Esc|Tab|Backspace|Delete|Space|Page Up|Page Down)$/;

let generation: Generation;
let pages: Page[];
const byFile = new Map<string, Page>();

beforeAll(async () => {
	generation = await generateDocumentation(PACKAGE, { fresh: true });
	pages = [];
	for (const set of Object.values(manifest)) {
		const sdkPrefix = set.id === 'quorex-developer' ? `${SDK_SECTION}/` : null;
		for (const page of set.flatPageOrder) {
			const markdown = (await loadPage(set.id, page.slug)).markdown;
			const tokens = marked.lexer(markdown);
			const rel = page.filePath.slice('content/'.length);
			const entry: Page = {
				set,
				page,
				name: `${set.id}:${page.filePath}`,
				markdown,
				tokens,
				units: units(tokens),
				generated: generation.pages.has(rel),
				sdk: sdkPrefix !== null && page.slug.startsWith(sdkPrefix)
			};
			pages.push(entry);
			byFile.set(page.filePath, entry);
		}
	}
}, 180_000);

describe('every documentation page', () => {
	it('opens with its title as the one level-1 heading and has a body', () => {
		const failures: string[] = [];
		for (const p of pages) {
			const first = p.tokens.find((t) => t.type !== 'space');
			if (first?.type !== 'heading' || (first as Tokens.Heading).depth !== 1 || (first as Tokens.Heading).text !== p.page.title) {
				failures.push(`${p.name}: does not open with "# ${p.page.title}"`);
			}
			const level1 = p.tokens.filter((t) => t.type === 'heading' && (t as Tokens.Heading).depth === 1).length;
			if (level1 > 1) failures.push(`${p.name}: has ${level1} level-1 headings`);
			if (!p.tokens.some((t) => t !== first && t.type !== 'space' && !(t.type === 'html' && /^<!-- generated: /.test(t.raw)))) {
				failures.push(`${p.name}: has no text below its heading`);
			}
		}
		expect(failures).toEqual([]);
	});

	it('has a one-line plain description of 60 to 160 characters', () => {
		const failures: string[] = [];
		for (const p of pages) {
			const d = p.page.description;
			if (!d) failures.push(`${p.name}: has no description`);
			else if (/\n/.test(d)) failures.push(`${p.name}: has a description of more than one line`);
			else if (/[`*_[\]<>#]/.test(d)) failures.push(`${p.name}: has Markdown in its description: "${d}"`);
			else if (d.length < 60 || d.length > 160) failures.push(`${p.name}: has a description of ${d.length} characters`);
		}
		expect(failures).toEqual([]);
	});

	it('links only to pages of its own set, and to headings there', () => {
		const failures: string[] = [];
		for (const p of pages) {
			const own = anchors(p);
			for (const unit of p.units) {
				for (const href of unit.links) {
					if (/^https:/i.test(href) || /^mailto:/i.test(href)) continue;
					if (/^[a-z][a-z0-9+.-]*:/i.test(href)) {
						failures.push(`${p.name}: links to "${href}"; outside links are https: only`);
						continue;
					}
					const [target, anchor] = href.split('#', 2) as [string, string | undefined];
					let page: Page | undefined = p;
					if (target) {
						if (!target.endsWith('.md') || target.startsWith('/')) {
							failures.push(`${p.name}: links to "${href}", which is not a relative path to a page's .md file`);
							continue;
						}
						const file = path.posix.normalize(path.posix.join(path.posix.dirname(p.page.filePath), target));
						page = byFile.get(file);
						if (!page) {
							failures.push(`${p.name}: links to "${href}", which is no page`);
							continue;
						}
						if (page.set.id !== p.set.id) {
							failures.push(`${p.name}: links to "${href}" in the other documentation set, which the Help tab cannot follow`);
							continue;
						}
					}
					if (anchor !== undefined && !(page === p ? own : anchors(page)).has(anchor)) {
						failures.push(`${p.name}: links to "${href}", but ${page.name} has no heading with the anchor "#${anchor}"`);
					}
				}
			}
		}
		expect(failures).toEqual([]);
	});

	it('names only registered command, module, plug-in and event ids', () => {
		const f = generation.facts;
		const known = new Set([...f.commands.map((c) => c.id), ...f.pluginIds, ...f.moduleIds, ...f.providerIds, ...f.events.map((e) => e.id)]);
		const failures: string[] = [];
		for (const p of pages) {
			for (const text of codeTexts(p)) {
				for (const match of text.matchAll(/(?<![\w./-])(?:core|quorex)\.[A-Za-z0-9_-]+(?:\.[A-Za-z0-9_-]+)*/g)) {
					if (!known.has(match[0])) failures.push(`${p.name}: names "${match[0]}", which is no registered command, module, plug-in or event`);
				}
			}
		}
		expect(failures).toEqual([]);
	});

	it('names only core commands of the command table', () => {
		const table = readFileSync(path.join(REPO, 'src/commands/command_table.cpp'), 'utf8');
		const commands = new Set([...table.matchAll(/CommandEntry\{"([a-z0-9_]+)"/g)].map((m) => m[1]));
		expect(commands.size, 'the command table as read here').toBe(253);
		const failures: string[] = [];
		for (const p of pages) {
			for (const text of codeTexts(p)) {
				for (const match of text.matchAll(/\b[a-z][a-z0-9_]*_cmd\b/g)) {
					if (!commands.has(match[0])) failures.push(`${p.name}: names the core command "${match[0]}", which the command table does not have`);
				}
			}
		}
		expect(failures).toEqual([]);
	});

	it("gives shortcuts as the program labels them, each a default of the command it goes with", () => {
		const commands = generation.facts.commands;
		const withShortcut = (key: string) => commands.filter((c) => c.shortcuts.includes(key));
		const failures: string[] = [];
		for (const p of pages) {
			for (const unit of p.units) {
				const keys = unit.codespans.filter((c) => SHORTCUT.test(c));
				for (const mac of unit.codespans.filter((c) => /^Cmd\+|⌘|⌥|⇧/.test(c))) failures.push(`${p.name}: gives the macOS shortcut "${mac}"`);
				if (keys.length === 0) continue;
				const byId = commands.filter((c) => unit.codespans.includes(c.id));
				const byLabel = byId.length ? [] : commands.filter((c) => c.label.length >= 4 && unit.text.includes(c.label));
				const named = byId.length ? byId : byLabel;
				for (const key of keys) {
					const owners = withShortcut(key);
					if (owners.length === 0) failures.push(`${p.name}: gives "${key}", which is no command's default shortcut`);
					else if (named.length && !named.some((c) => c.shortcuts.includes(key))) {
						failures.push(`${p.name}: gives "${key}" beside ${named.map((c) => `"${c.label}" (${c.id})`).join(', ')}, but it is the default shortcut of ${owners.map((c) => c.id).join(', ')}`);
					}
				}
			}
		}
		expect(failures).toEqual([]);
	});

	it('names settings pages by their category labels', () => {
		const categories = [...generation.facts.settingsCategories].sort((a, b) => b.length - a.length);
		const failures: string[] = [];
		for (const p of pages) {
			for (const unit of p.units) {
				if (unit.kind === 'code') continue;
				for (const match of unit.text.matchAll(/Settings → (.*)/g)) {
					const rest = match[1].replace(/^[*"“_]+/, '');
					if (!categories.some((c) => rest.startsWith(c) && !/^[\p{L}\p{N}]/u.test(rest.slice(c.length)))) {
						failures.push(`${p.name}: names "Settings → ${match[1].slice(0, 40)}", whose first part is no settings category`);
					}
				}
			}
		}
		expect(failures).toEqual([]);
	});

	it('names only members of the plug-in interface object', () => {
		const members = new Set(generation.facts.apiMembers);
		const namespaces = new Set([...members].map((m) => m.split('.')[0]));
		const failures: string[] = [];
		for (const p of pages) {
			for (const text of codeTexts(p)) {
				for (const match of text.matchAll(/(?<![\w.])api\.([A-Za-z_$][\w$]*)(?:\.([A-Za-z_$][\w$]*))?/g)) {
					const [whole, space, member] = match;
					const ok = member === undefined ? namespaces.has(space) || members.has(space) : members.has(`${space}.${member}`);
					if (!ok) failures.push(`${p.name}: names "${whole}", which the plug-in interface object does not have`);
				}
			}
		}
		expect(failures).toEqual([]);
	});

	it('gives TypeScript examples that compile against the SDK', () => {
		// One in-memory program: each `ts` block is a module of its own beside the real sources.
		const blocks = new Map<string, { page: Page; index: number }>();
		const texts = new Map<string, string>();
		for (const p of pages) {
			if (p.sdk) continue;
			p.units
				.filter((u) => u.code && (u.code.lang === 'ts' || u.code.lang === 'typescript'))
				.forEach((u, index) => {
					const file = path.join(UI, '.doc-examples', `${p.set.id}/${p.page.slug || 'index'}.${index + 1}.ts`);
					blocks.set(file, { page: p, index: index + 1 });
					texts.set(file, `${u.code!.text}\nexport {};\n`);
				});
		}
		if (blocks.size === 0) return;
		const options = sdkCompilerOptions(UI);
		const host = ts.createCompilerHost(options);
		const { fileExists, readFile, getSourceFile } = host;
		host.fileExists = (file) => texts.has(file) || fileExists.call(host, file);
		host.readFile = (file) => texts.get(file) ?? readFile.call(host, file);
		host.getSourceFile = (file, language, ...rest) =>
			texts.has(file) ? ts.createSourceFile(file, texts.get(file)!, language, true) : getSourceFile.call(host, file, language, ...rest);
		const program = ts.createProgram({ rootNames: [...blocks.keys()], options, host });
		const failures: string[] = [];
		for (const [file, { page, index }] of blocks) {
			const source = program.getSourceFile(file)!;
			for (const d of [...program.getSyntacticDiagnostics(source), ...program.getSemanticDiagnostics(source)]) {
				const line = d.start === undefined ? 0 : source.getLineAndCharacterOfPosition(d.start).line + 1;
				failures.push(`${page.name}: ts block ${index}, line ${line}: ${ts.flattenDiagnosticMessageText(d.messageText, ' ')}`);
			}
		}
		expect(failures, `examples import the SDK as "${SDK_IMPORT_NAME}"`).toEqual([]);
	});

	it('describes the Linux program: no Windows or macOS paths, drive letters or PowerShell', () => {
		const failures: string[] = [];
		const foreign: [RegExp, string][] = [
			[/(?<![\w/])[A-Za-z]:[\\/]/, 'a drive letter'],
			[/\\(?:Users|Windows|Program Files|AppData)\b/i, 'a Windows path'],
			[/%[A-Z]+%/, 'a Windows environment variable'],
			[/\bpowershell\b|\bpwsh\b/i, 'PowerShell'],
			[/(?:^|[\s`(])(?:\/Users\/|~\/Library\/|\/Applications\/)/, 'a macOS path']
		];
		for (const p of pages) {
			for (const unit of p.units) {
				if (unit.code && /^(?:powershell|ps1|pwsh|bat|cmd)$/i.test(unit.code.lang)) failures.push(`${p.name}: has a ${unit.code.lang} code block`);
				const text = unit.code ? unit.code.text : unit.text;
				for (const [pattern, what] of foreign) if (pattern.test(text)) failures.push(`${p.name}: has ${what}: "${text.match(pattern)![0]}"`);
			}
		}
		expect(failures).toEqual([]);
	});
});

describe('the documentation sets', () => {
	const kinds = (set: DocSetManifest) => {
		const index = new Set<DocManifestPage>();
		const walk = (sections: DocManifestSection[]) =>
			sections.forEach((s) => {
				if (s.indexPage) index.add(s.indexPage);
				walk(s.sections);
			});
		walk(set.sections);
		const sdk = set.flatPageOrder.filter((p) => p.slug.startsWith(`${SDK_SECTION}/`) && set.id === 'quorex-developer');
		return { home: set.home ? 1 : 0, index: index.size, pages: set.flatPageOrder.length - index.size - (set.home ? 1 : 0), sdk: sdk.length };
	};

	it('hold the pages and former slugs of their page tree, with nothing wrong in it', () => {
		expect(generation.problems).toEqual([]);
		expect(kinds(manifest.quorex)).toEqual({ home: 1, index: 32, pages: 112, sdk: 0 });
		expect(Object.keys(manifest.quorex.aliasesBySlug)).toHaveLength(44);
		const missing = SDK_NAMES.filter((name) => NOT_IN_SDK.has(name)).length;
		expect(kinds(manifest['quorex-developer'])).toEqual({ home: 1, index: 32, pages: 257 - missing, sdk: 150 - missing });
		expect(Object.keys(manifest['quorex-developer'].aliasesBySlug)).toHaveLength(165 - missing);
		expect(manifest['quorex-developer'].aliasesBySlug.plugins).toBe('');
	});

	it('have one SDK page for each public declaration, named and ordered by it, and none for a name the SDK lacks', () => {
		const set = manifest['quorex-developer'];
		const section = set.pagesBySlug[SDK_SECTION] && set.sections.find((s) => s.id === 'reference')?.sections.find((s) => s.id === SDK_SECTION);
		const titles = section!.pages.map((p) => p.title);
		expect(titles).toEqual(SDK_NAMES.filter((name) => !NOT_IN_SDK.has(name)));
		expect(generation.sdk.map((d) => d.name).filter((name) => !SDK_NAMES.includes(name)), 'declarations the page tree does not list').toEqual([]);
		for (const page of section!.pages) {
			expect(page.slug).toBe(`${SDK_SECTION}/${page.title}`);
			expect(page.aliases).toEqual([`references/${page.title}`]);
		}
	});

	it('give every other page the slug of its title, and former slugs that name no page', () => {
		const failures: string[] = [];
		for (const set of Object.values(manifest)) {
			for (const page of set.flatPageOrder) {
				if (page.slug === '') continue;
				const last = page.slug.split('/').pop()!;
				const sdk = set.id === 'quorex-developer' && page.slug.startsWith(`${SDK_SECTION}/`);
				if (last !== (sdk ? page.title : slugFromTitle(page.title))) failures.push(`${set.id}:${page.filePath}: slug "${page.slug}" for "${page.title}"`);
				if (!page.aiDisclosure || page.hidden) failures.push(`${set.id}:${page.filePath}: not a shipped page (aiDisclosure ${page.aiDisclosure}, hidden ${page.hidden})`);
			}
			for (const [alias, slug] of Object.entries(set.aliasesBySlug)) {
				if (alias in set.pagesBySlug) failures.push(`${set.id}: former slug "${alias}" is a page's slug`);
				if (!(slug in set.pagesBySlug)) failures.push(`${set.id}: former slug "${alias}" names no page ("${slug}")`);
			}
		}
		expect(failures).toEqual([]);
	});

	it('serve the generated pages and tables as a fresh generation makes them', async () => {
		const failures: string[] = [];
		for (const [rel, text] of generation.pages) {
			const [set, ...rest] = rel.split('/');
			const page = byFile.get(`content/${rel}`);
			if (!page) {
				failures.push(`${rel}: generated, but no page of the manifest`);
				continue;
			}
			if (page.markdown !== pageBody(text)) failures.push(`${set}:${rest.join('/')}: differs from a fresh generation`);
		}
		for (const p of pages) {
			if (/^<!-- generated: /m.test(p.markdown) && !p.generated) failures.push(`${p.name}: has a generated marker but no generated table`);
		}
		expect(failures).toEqual([]);
	});
});
