// @vitest-environment node
// Every documentation page, read with marked's lexer, checked against the program it describes:
// its heading and description, its links and anchors, the command, module and plug-in ids, core
// commands, shortcuts, settings pages and plug-in interface members it names, its TypeScript
// examples, and the generated pages and tables. A failure names the page and the fact.
// Alone: `cd ui && npx vitest run packages/documentation`.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { generateDocumentation, type Generation } from '../scripts/generate.mjs';
import { SDK_IMPORT_NAME, SDK_SECTION, sdkCompilerOptions } from '../scripts/sdk.mjs';
import { slugFromTitle } from '../scripts/slug.mjs';
import {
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
import { parseMarkdownDocument } from 'scrivet';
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
	`PluginCandidateIdentity`.split(/\s+/)
);

let generation: Generation;
let pages: CheckedPage[];
const byFile = new Map<string, CheckedPage>();
const generated = new Set<CheckedPage>();

beforeAll(async () => {
	generation = await generateDocumentation(PACKAGE, { fresh: true });
	pages = [];
	for (const set of Object.values(manifest)) {
		for (const page of set.flatPageOrder) {
			const sdk = set.id === 'quorex-developer' && page.slug.startsWith(`${SDK_SECTION}/`);
			const checked = checkedPage(set.id, page, (await loadPage(set.id, page.slug)).markdown, sdk);
			pages.push(checked);
			byFile.set(page.filePath, checked);
			if (generation.pages.has(page.filePath.slice('content/'.length))) generated.add(checked);
		}
	}
}, 180_000);

describe('every documentation page', () => {
	it('opens with its title as the one level-1 heading and has a body', () => expect(checkHeadings(pages)).toEqual([]));

	it('has a one-line plain description of 60 to 160 characters', () => expect(checkDescriptions(pages)).toEqual([]));

	it('links only to pages of its own set, and to headings there', () => expect(checkLinks(pages)).toEqual([]));

	it('lists its section in link cards when it is an index page', () =>
		expect(Object.values(manifest).flatMap((set) => checkIndexCards(pages, set))).toEqual([]));

	it('names only registered command, module, plug-in and event ids', () => {
		const f = generation.facts;
		const known = new Set([...f.commands.map((c) => c.id), ...f.pluginIds, ...f.moduleIds, ...f.providerIds, ...f.events.map((e) => e.id)]);
		expect(checkIds(pages, known)).toEqual([]);
	});

	it('names only core commands of the command table', () => {
		const table = readFileSync(path.join(REPO, 'src/commands/command_table.cpp'), 'utf8');
		const commands = new Set([...table.matchAll(/CommandEntry\{"([a-z0-9_]+)"/g)].map((m) => m[1]));
		expect(commands.size, 'the command table as read here').toBe(261);
		expect(checkCoreCommands(pages, commands)).toEqual([]);
	});

	it('gives shortcuts as the program labels them, each a default of the command it goes with', () =>
		expect(checkShortcuts(pages, generation.facts.commands)).toEqual([]));

	it('names settings pages by their category labels', () => expect(checkSettingsPaths(pages, generation.facts.settingsCategories)).toEqual([]));

	it('names only members of the plug-in interface object', () => expect(checkApiMembers(pages, new Set(generation.facts.apiMembers))).toEqual([]));

	// One type-check of every example against the SDK: 5 to 8 s of CPU alone, far more beside the other workers.
	it(`gives TypeScript examples that compile against the SDK, imported as "${SDK_IMPORT_NAME}"`, () =>
		expect(checkTypeScript(pages, sdkCompilerOptions(UI), UI)).toEqual([]), 90_000);

	it('describes the Linux program: no Windows or macOS paths, drive letters or PowerShell', () => expect(checkLinuxOnly(pages)).toEqual([]));

	// The Help tab draws each page through the block editor, which shows its reader's notes above it.
	it('reads without parse notes in the Help tab', () => {
		const notes = pages.flatMap((p) => parseMarkdownDocument(p.markdown).parseWarnings.map((note) => `${p.name}: ${note}`));
		expect(notes).toEqual([]);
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

	it("make an SDK page from its declaration: signature, members with their doc comments, links to the SDK types it uses", async () => {
		const { markdown } = await loadPage('quorex-developer', `${SDK_SECTION}/PreviewProvider`);
		expect(markdown).toContain('```ts\ninterface PreviewProvider {\n');
		expect(markdown).toContain("- `type`: `'preview'`\n");
		expect(markdown).toContain('- `isEditable` (optional): `(file: FileFacts, metadata?: FileMetadata) => boolean`. The host shows editor chrome only when this answers true.\n');
		expect(markdown).toContain('- [PreviewSession](./PreviewSession.md)\n');
		const define = (await loadPage('quorex-developer', `${SDK_SECTION}/definePlugin`)).markdown;
		expect(define).toMatch(/```ts\nfunction definePlugin<T extends object>\(manifest: PluginManifest, definition: T\)/);
	});

	it("fill each table from the program's registries", async () => {
		const page = async (slug: string) => (await loadPage(slug.startsWith('dev:') ? 'quorex-developer' : 'quorex', slug.replace(/^dev:/, ''))).markdown;
		const shortcuts = await page('reference/commands-and-keyboard-shortcuts/default-keyboard-shortcuts');
		expect(shortcuts).toContain('| Help | `core.help.open` | `F1` |');
		const commands = await page('reference/commands-and-keyboard-shortcuts/built-in-command-reference');
		for (const command of generation.facts.commands) expect(commands, command.id).toContain(`\`${command.id}\``);
		const permissions = await page('dev:reference/manifest-and-permissions-reference/plugin-permission-reference');
		expect(permissions).toContain('| `filesystem.write` | Write and delete files on your filesystem | high |');
		const gated = await page('dev:reference/manifest-and-permissions-reference/permission-gated-plugin-api-operations');
		expect(gated).toContain('| `api.files.writeText` | `filesystem.write` |');
		expect(gated).not.toContain('`api.files.getBasename`');
		const events = await page('dev:reference/events-reference/quorex-event-catalog');
		expect(events).toContain('| `core.layout.settled` | Shell-owned geometry settled; consumers measure locally |');
		const sdkIndex = await page(`dev:${SDK_SECTION}`);
		expect(sdkIndex).toContain('<a class="help-card" href="./QuorexPlugin.md"><strong>QuorexPlugin</strong>');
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
			if (/^<!-- generated: /m.test(p.markdown) && !generated.has(p)) failures.push(`${p.name}: has a generated marker but no generated table`);
		}
		expect(failures).toEqual([]);
	});
});
