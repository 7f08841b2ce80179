// The Workspaces demo: a real folder in the home folder made a Workspace Folder with a Tags
// property, two tagged files, a note and a saved view; kept or moved to the Trash at the end.
import type { PaneContext } from '$lib/layout';
import { ensureWorkspaceForAction, type WorkspaceActionPane } from '$lib/workspace/interface/workspace-feature';
import type { WorkspaceManager } from '$lib/workspace/interface/workspace-manager.svelte';
import { addPropertyOption, createTagsPropertyFromGlobalTags, RatingsAndTags } from '$lib/workspace/interface/workspace-mutations';
import { comparisonPath } from '$lib/workspace/interface/cell-keys';
import type { TutorialHost } from '$lib/onboarding/types';
import { chooseDemoFolder, DEMO_MARKER_NAME, DEMO_MARKER_TEXT, joinDemoPath, NO_FREE_DEMO_NAME, type DemoFolderReader } from './demo-folder';
import { demoState } from './demo-state.svelte';
import { findVisibleTourTarget } from './tutorial-targets.logic';
import { coreDemoHost } from './demo-window-host';

export const DEMO_MARKDOWN_NAME = 'Getting Started.md';
export const DEMO_CSV_NAME = 'Reading List.csv';

const GETTING_STARTED = `# Getting Started

This is an ordinary Markdown file in a real folder on your disk. Quorex made this folder a Workspace Folder, so its files can carry more than their contents:

- **Properties and tags**: give every file a status, a rating, dates or tags such as "Favorite".
- **Saved views**: keep a view mode, columns, sorting and filters under a name.
- **Rich notes**: every file can carry a note, and Markdown files open in a rich editor.

The Workspace data lives in Quorex Home, outside this folder, until you make the folder portable.

Double-click this file to edit it.
`;

const READING_LIST = `Title,Author,Year
The Pragmatic Programmer,Andrew Hunt and David Thomas,1999
Designing Data-Intensive Applications,Martin Kleppmann,2017
The Design of Everyday Things,Don Norman,1988
A Philosophy of Software Design,John Ousterhout,2018
`;

const READING_LIST_NOTE = `Even a spreadsheet can carry a note.

This note is kept in the Workspace Folder's data, not in the CSV file.
Open the file's note from the File panel to edit it.
`;

export const DEMO_TAGS = [
	{ value: 'Favorite', color: { kind: 'rgb', r: 245, g: 197, b: 66 } },
	{ value: 'To Review', color: { kind: 'rgb', r: 79, g: 140, b: 255 } }
] as const;

export interface DemoTab {
	id: string;
	isFileExplorer?: boolean;
	pane?: PaneContext;
}

/** What the demo uses of the window. */
export interface DemoHost {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	homePath(): string | null;
	/** Opens a folder in an explorer tab, reusing one where possible. */
	openFolder(path: string): Promise<DemoTab | null>;
	tabs(): readonly DemoTab[];
	activeTab(): DemoTab | undefined;
	switchToTab(id: string): void;
	createTab(path?: string): DemoTab;
	closeTab(id: string): Promise<void>;
	openFileTab(path: string, originatingPaneId?: string): Promise<{ id: string } | null>;
	refreshWorkspaceSummaries(): Promise<void>;
	/** Shows the Navigator's Workspaces section, which a fresh home keeps hidden. */
	showWorkspacesSection(): Promise<void>;
	sleep?(ms: number): Promise<void>;
}

let demoHost: DemoHost | null = null;

export function setWorkspacesDemoHost(host: DemoHost | null): void {
	demoHost = host;
}

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

async function waitUntil(test: () => boolean, timeoutMs = 2_500, stepMs = 60): Promise<boolean> {
	const sleep = demoHost?.sleep ?? pause;
	const started = Date.now();
	while (!test()) {
		if (Date.now() - started >= timeoutMs) return false;
		await sleep(stepMs);
	}
	return true;
}

const waitForTarget = (id: string) => waitUntil(() => findVisibleTourTarget(id) !== null, 4_000);

const explorerOf = (pane: PaneContext | undefined) =>
	pane?.explorer as unknown as
		| { workspaceManager: WorkspaceManager; viewManager: { sortedFiles: { path: string }[]; selectedPaths: string[] }; refresh(): Promise<void> }
		| undefined;

const samePath = (a: string | undefined | null, b: string | undefined | null) => !!a && !!b && comparisonPath(a) === comparisonPath(b);

function requireHost(): DemoHost {
	demoHost ??= coreDemoHost();
	return demoHost;
}

/** The file system as the folder choice reads it, through the core. */
export function demoFolderReader(host: Pick<DemoHost, 'invoke'>): DemoFolderReader {
	return {
		entry: async (path) => {
			try {
				const e = await host.invoke<{ is_dir: boolean; is_file: boolean; is_symlink: boolean }>('get_path_entry_cmd', { path });
				return { isDir: e.is_dir, isFile: e.is_file, isSymlink: e.is_symlink };
			} catch {
				return null;
			}
		},
		readText: async (path) => {
			try {
				return await host.invoke<string>('read_text_file_cmd', { path });
			} catch {
				return null;
			}
		}
	};
}

/** Forgets the folder's Workspace data; a folder that never became one has none. */
async function removeWorkspaceData(host: DemoHost, path: string): Promise<void> {
	try {
		const workspaceId = await host.invoke<string | null>('get_workspace_id_cmd', { path });
		if (!workspaceId) return;
		await host.invoke('remove_workspace_cmd', { workspaceId });
		await host.refreshWorkspaceSummaries();
	} catch {
		// a leftover registration is harmless
	}
}

const trash = (host: DemoHost, path: string) => host.invoke('delete_file_cmd', { path }).catch(() => {});

function actionPane(pane: PaneContext): WorkspaceActionPane {
	const explorer = explorerOf(pane)!;
	return {
		workspace: explorer.workspaceManager,
		id: pane.id,
		documentFlow: pane.documentFlow,
		currentPath: () => pane.currentPath,
		refreshNavigation: () => explorer.refresh()
	};
}

async function closeMarkdownTab(host: DemoHost): Promise<void> {
	const id = demoState.markdownTabId;
	demoState.markdownTabId = null;
	if (id && host.tabs().some((t) => t.id === id)) await host.closeTab(id).catch(() => {});
}

async function seedWorkspace(pane: PaneContext, folder: string): Promise<void> {
	const manager = explorerOf(pane)!.workspaceManager;
	const markdown = joinDemoPath(folder, DEMO_MARKDOWN_NAME);
	const csv = joinDemoPath(folder, DEMO_CSV_NAME);
	await ensureWorkspaceForAction(actionPane(pane), { path: folder, kind: 'directory' }, 'Add Property', async () => {
		const tags = await createTagsPropertyFromGlobalTags(manager, 'Tags');
		if (!tags) throw new Error(manager.lastPropertyMutationError ?? 'Could not create the Tags property.');
		for (const tag of DEMO_TAGS) {
			const known = manager.getProperty(tags.id)?.options?.some((o) => o.value.toLowerCase() === tag.value.toLowerCase());
			if (known) continue;
			if (!(await addPropertyOption(manager, tags.id, tag.value, { ...tag.color }, crypto.randomUUID())))
				throw new Error(`Could not add the tag "${tag.value}".`);
		}
		for (const path of [markdown, csv]) if (!(await manager.resolveFileId(path))) throw new Error(`Could not add ${path} to the Workspace Folder.`);
		const tagger = new RatingsAndTags(() => manager);
		await tagger.setTagNames(markdown, [DEMO_TAGS[0].value]);
		await tagger.setTagNames(csv, [DEMO_TAGS[1].value]);
		if (!(await manager.setFileNote(csv, READING_LIST_NOTE))) throw new Error(`Could not save the note of ${DEMO_CSV_NAME}.`);
		pane.view.viewMode = 'details';
		await pane.views?.createSavedView('Details', 'details');
	});
}

export async function createAndSeedDemoWorkspace(): Promise<void> {
	const host = requireHost();
	const home = host.homePath();
	if (!home) return;
	const homeTab = await host.openFolder(home);
	const pane = homeTab?.pane;
	if (!pane || !explorerOf(pane)) return;
	await closeMarkdownTab(host);
	const choice = await chooseDemoFolder(home, demoFolderReader(host));
	if (!choice) throw new Error(NO_FREE_DEMO_NAME);
	if (choice.reuse) {
		await removeWorkspaceData(host, choice.path);
		await trash(host, choice.path);
	}
	const folder = choice.path;
	await host.invoke('create_directory_cmd', { path: folder });
	await host.invoke('write_text_file_cmd', { path: joinDemoPath(folder, DEMO_MARKER_NAME), content: DEMO_MARKER_TEXT });
	await host.invoke('write_text_file_cmd', { path: joinDemoPath(folder, DEMO_MARKDOWN_NAME), content: GETTING_STARTED });
	await host.invoke('write_text_file_cmd', { path: joinDemoPath(folder, DEMO_CSV_NAME), content: READING_LIST });
	await pane.navigation.navigateTo(folder);
	demoState.folder = folder;
	const active = host.activeTab();
	if (active?.isFileExplorer) demoState.explorerTabId = active.id;
	await seedWorkspace(pane, folder);
	await waitForTarget('saved-view-strip');
}

/** The demo's explorer tab made active and showing the demo folder. */
async function activateDemoPane(host: DemoHost): Promise<PaneContext | undefined> {
	const folder = demoState.folder;
	const tabs = host.tabs();
	let tab = tabs.find((t) => t.id === demoState.explorerTabId && t.isFileExplorer && samePath(t.pane?.currentPath, folder));
	tab ??= tabs.find((t) => t.isFileExplorer && samePath(t.pane?.currentPath, folder));
	if (!tab) tab = folder ? ((await host.openFolder(folder)) ?? undefined) : host.createTab();
	if (!tab) return undefined;
	host.switchToTab(tab.id);
	demoState.explorerTabId = tab.id;
	if (folder && tab.pane && !samePath(tab.pane.currentPath, folder)) await tab.pane.navigation.navigateTo(folder);
	return tab.pane;
}

async function selectDemoFile(name: string): Promise<void> {
	const host = requireHost();
	const pane = await activateDemoPane(host);
	const folder = demoState.folder;
	const explorer = explorerOf(pane);
	if (!explorer || !folder) return;
	// The list, not an open panel over it, is what the next card shows.
	if (pane?.viewConfigurationPanelOpen) pane.closeViewConfigurationPanel();
	const path = joinDemoPath(folder, name);
	const listed = () => explorer.viewManager.sortedFiles.some((f) => samePath(f.path, path));
	if (!(await waitUntil(listed))) return;
	pane!.view.selectedPaths = [path];
	await waitUntil(() => explorer.viewManager.selectedPaths.length === 1 && samePath(explorer.viewManager.selectedPaths[0], path));
	await waitForTarget('file-browser');
}

/** Before the card on the Navigator's Workspaces: the section it points at is shown. */
export async function showNavigatorWorkspaces(): Promise<void> {
	await requireHost().showWorkspacesSection();
	await waitForTarget('navigator-workspaces');
}

/** Before the card on adding a property: the demo pane's Configure view at its properties, which hold the button. */
export async function openDemoViewConfiguration(): Promise<void> {
	const pane = await activateDemoPane(requireHost());
	pane?.openPropertiesView();
	await waitForTarget('details-add-property');
}

export const selectDemoMarkdown = () => selectDemoFile(DEMO_MARKDOWN_NAME);
export const selectDemoCsv = () => selectDemoFile(DEMO_CSV_NAME);

export async function openDemoMarkdownTab(): Promise<void> {
	const host = requireHost();
	const folder = demoState.folder;
	if (!folder) return;
	const active = host.activeTab();
	const explorerTab = active?.isFileExplorer ? active : host.tabs().find((t) => t.isFileExplorer && samePath(t.pane?.currentPath, folder));
	if (explorerTab) demoState.explorerTabId = explorerTab.id;
	const tab = await host.openFileTab(joinDemoPath(folder, DEMO_MARKDOWN_NAME), explorerTab?.pane?.id);
	demoState.markdownTabId = tab?.id ?? null;
	await waitForTarget('markdown-editor');
}

export const closeDemoMarkdownTab = () => closeMarkdownTab(requireHost());

export async function closeNoteAndSelectCsv(): Promise<void> {
	const host = requireHost();
	await closeMarkdownTab(host);
	await activateDemoPane(host);
	await waitForTarget('file-browser');
	await selectDemoCsv();
}

export const getDemoWorkspacePath = (): string | null => demoState.folder;

export async function deleteDemoWorkspace(): Promise<void> {
	const host = requireHost();
	const folder = demoState.folder;
	await closeMarkdownTab(host);
	demoState.reset();
	const home = host.homePath();
	if (home) await host.openFolder(home).catch(() => null);
	if (!folder) return;
	await removeWorkspaceData(host, folder);
	await trash(host, folder);
}

export async function keepDemoWorkspace(): Promise<void> {
	const host = requireHost();
	const folder = demoState.folder;
	demoState.reset();
	if (folder) await trash(host, joinDemoPath(folder, DEMO_MARKER_NAME));
}

type DemoHandler = (host: TutorialHost) => Promise<void>;

export const WORKSPACES_DEMO_HANDLERS: Readonly<Record<string, DemoHandler>> = {
	createAndSeedDemoWorkspace,
	selectDemoMarkdown,
	selectDemoCsv,
	openDemoMarkdownTab,
	closeDemoMarkdownTab,
	closeNoteAndSelectCsv,
	showNavigatorWorkspaces,
	openDemoViewConfiguration
};
