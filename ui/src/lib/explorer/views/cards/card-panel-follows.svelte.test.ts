// A card's "Edit properties" panel with text typed into one of its cells stays open, with that
// text, on the card of a member renamed in the program or moved by another program; so does a
// Details cell being typed into, whichever way its member's path changes.
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { flushSync, tick, type Component } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CellMap } from '$lib/workspace/interface/cell-map.svelte';
import { makeFileEntry, type FileEntry } from '../../file-entry';
import type { ExplorerPane } from '../../pane/explorer-pane.svelte';
import type { ColumnState } from '../../view-model/column-service.svelte';
import type { PropertyDef } from '../../view-model/workspace-fields';
import { FOLLOW_WAIT_MS, SEEK_EVERY_MS } from '../../view-model/edit-session.svelte';
import { paneWith, renderDetails, stubResizeObserver } from '../details/details-test-support';
import BoardsView from '../boards/BoardsView.svelte';
import GridView from '../grid/GridView.svelte';
import MasonryView from '../masonry/MasonryView.svelte';

stubResizeObserver();
afterEach(() => cleanup());

const TITLE = { id: 'title', name: 'title', displayName: 'Title', type: 'text' } as PropertyDef;
const STAGE = { id: 'stage', name: 'stage', displayName: 'Stage', type: 'select', config: { options: [] } } as unknown as PropertyDef;

/** The real pane on /big, its Workspace one whose members the test moves. */
async function cardPane(mode: string, membersRead = true) {
	const entries: FileEntry[] = [makeFileEntry('a.txt', '/big/a.txt'), makeFileEntry('b.txt', '/big/b.txt')];
	let generation = 1;
	const explorer = await paneWith(entries, {
		bridge: {
			invoke: async <T,>(name: string, args: Record<string, unknown> = {}) =>
				(name === 'open_directory_cmd' ? { path: args.path, entries: [...entries], revision: { filesystemGeneration: generation }, folderUnavailable: false } : null) as T,
			listen: async () => () => {},
			toastError: () => {}
		}
	});
	// The members as the page holds them, and as the core's catalog holds them now.
	const catalog: Record<string, string> = { m_a: '/big/a.txt', m_b: '/big/b.txt' };
	const members = $state<Record<string, string>>(membersRead ? { ...catalog } : {});
	const values = new CellMap<{ valueText: string }>();
	values.set('m_a', { valueText: 'kept' });
	const known = {
		isInWorkspace: true,
		workspacePath: '/big',
		workspaceId: 'w1',
		currentWorkspace: undefined,
		properties: [TITLE, STAGE],
		record: { workspaceFiles: [] },
		files: [{ id: 'm_a' }, { id: 'm_b' }],
		getProperty: (id: string) => [TITLE, STAGE].find((p) => p.id === id),
		contains: (path: string) => path === '/big' || path.startsWith('/big/'),
		isWorkspace: async () => true,
		checkAndLoadWorkspace: async () => {},
		fileIdForPath: (path: string) => Object.keys(members).find((id) => members[id] === path),
		getFileId: (path: string) => Object.keys(members).find((id) => members[id] === path),
		pathForFileId: (id: string) => members[id],
		readMembersAgain: () => void Promise.resolve().then(() => Object.assign(members, catalog)),
		getPropertyValueByFileId: (id: string, propertyId: string) => (propertyId === 'title' ? values.get(id) : undefined),
		getPropertyValueStateByFileId: () => ({ status: 'unknown' }),
		getPropertyValue: (path: string, propertyId: string) => (propertyId === 'title' ? values.get(workspace.fileIdForPath(path) ?? '') : undefined),
		requestPresentationOwnerCells: () => {},
		requestActiveViewSemanticCells: () => {}
	};
	// Whatever else the pane asks of its Workspace (loading, catalogs) does nothing here.
	const workspace: typeof known = new Proxy(known, { get: (target, key) => (key in target ? Reflect.get(target, key) : typeof key === 'string' ? () => undefined : undefined) });
	explorer.workspace = (() => workspace) as unknown as ExplorerPane['workspace'];
	Object.defineProperty(explorer, 'workspaceManager', { value: workspace });
	const column = { id: 'prop_title', visible: true, width: 120, definition: { id: 'prop_title', label: 'Title', property: TITLE } } as unknown as ColumnState;
	const stage = { id: 'prop_stage', visible: true, width: 120, definition: { id: 'prop_stage', label: 'Stage', property: STAGE } } as unknown as ColumnState;
	Object.defineProperty(explorer.columns, 'visibleColumns', { get: () => [column, stage] });
	explorer.viewManager.viewMode = mode;

	const listAt = async (from: string, to: string) => {
		const at = entries.findIndex((f) => f.path === from);
		entries[at] = makeFileEntry(to.slice(to.lastIndexOf('/') + 1), to);
		generation++;
		await explorer.refresh();
		flushSync();
	};
	const moveMember = (id: string, to: string) => {
		members[id] = catalog[id] = to;
		flushSync();
	};
	// The core's catalog moves the member; the page holds the old path until it reads its members again.
	const moveInCatalog = (id: string, to: string) => {
		catalog[id] = to;
	};
	const hearCatalog = () => {
		Object.assign(members, catalog);
		flushSync();
	};
	const remove = async (path: string, id: string) => {
		entries.splice(entries.findIndex((f) => f.path === path), 1);
		delete members[id];
		generation++;
		await explorer.refresh();
		flushSync();
	};
	return { explorer, listAt, moveMember, moveInCatalog, hearCatalog, remove };
}

const settle = async () => {
	flushSync();
	await tick();
	await Promise.resolve();
	await tick();
};

const panel = () => document.querySelector<HTMLElement>('[role="dialog"][aria-label="Edit properties"]');
const field = () => panel()?.querySelector<HTMLInputElement>('input[aria-label="Title"]') ?? null;
const rowField = (path: string) => document.querySelector<HTMLInputElement>(`[role="row"][data-path="${path}"] input[aria-label="Title"]`);

const views: [string, string, Component<{ explorer: ExplorerPane }>][] = [
	['Board', 'boards', BoardsView as Component<{ explorer: ExplorerPane }>],
	['Grid', 'grid', GridView as Component<{ explorer: ExplorerPane }>],
	['Masonry', 'masonry', MasonryView as Component<{ explorer: ExplorerPane }>]
];
// The program's rename tells the Workspace first; another program's move reaches the listing first.
const moves: [string, boolean][] = [
	['a rename in the program', true],
	['a move by another program', false]
];

async function openPanelAndType(View: Component<{ explorer: ExplorerPane }>, explorer: ExplorerPane) {
	render(View, { props: { explorer } });
	await settle();
	const button = await vi.waitFor(() => {
		const found = document.querySelector<HTMLButtonElement>('button[aria-label="Edit properties for a.txt"]');
		if (!found) throw new Error('the card of a.txt is not drawn');
		return found;
	});
	await fireEvent.click(button);
	await vi.waitFor(() => expect(panel()).not.toBeNull());
	const cell = await vi.waitFor(() => {
		const found = panel()!.querySelector<HTMLElement>('[aria-label="Title"]');
		if (!found) throw new Error('the Title cell is not drawn');
		return found;
	});
	await fireEvent.click(cell);
	await settle();
	expect(field()?.value).toBe('kept');
	field()!.value = 'kept and more';
	await fireEvent.input(field()!);
}

describe.each(views)('the %s view', (_name, mode, View) => {
	it.each(moves)('keeps the Edit properties panel open, with the text typed, through %s', async (_move, workspaceFirst) => {
		const { explorer, listAt, moveMember } = await cardPane(mode);
		await openPanelAndType(View, explorer);

		if (workspaceFirst) moveMember('m_a', '/big/renamed.txt');
		await listAt('/big/a.txt', '/big/renamed.txt');
		if (!workspaceFirst) moveMember('m_a', '/big/renamed.txt');
		await settle();

		await vi.waitFor(() => expect(document.querySelector('button[aria-label="Edit properties for renamed.txt"]')).not.toBeNull());
		expect(panel(), 'the panel stays open').not.toBeNull();
		await vi.waitFor(() => expect(field()?.value).toBe('kept and more'));
		expect(explorer.viewManager.edit.cell?.filePath).toBe('/big/renamed.txt');
	});

	it.each(moves)('keeps the text typed into a picker\'s search in the panel through %s', async (_move, workspaceFirst) => {
		const { explorer, listAt, moveMember } = await cardPane(mode);
		await openPanelAndType(View, explorer);
		await fireEvent.blur(field()!);
		await settle();
		await fireEvent.click(panel()!.querySelector<HTMLElement>('.popover-cell[aria-label="Stage"]')!);
		const search = () => document.querySelector<HTMLInputElement>('[role="dialog"][aria-label="Stage"] input[aria-label="Search or create..."]');
		await vi.waitFor(() => expect(search()).not.toBeNull());
		search()!.value = 'Do';
		await fireEvent.input(search()!);

		if (workspaceFirst) moveMember('m_a', '/big/renamed.txt');
		await listAt('/big/a.txt', '/big/renamed.txt');
		if (!workspaceFirst) moveMember('m_a', '/big/renamed.txt');
		await settle();

		await vi.waitFor(() => expect(search()?.value).toBe('Do'));
		expect(explorer.viewManager.edit.cell?.filePath).toBe('/big/renamed.txt');
	});

	it('closes the panel, unsaved, when its file is deleted by another program', async () => {
		const { explorer, remove } = await cardPane(mode);
		await openPanelAndType(View, explorer);
		vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
		try {
			await remove('/big/a.txt', 'm_a');
			await settle();
			// The Workspace may name the member again after reading its members: it is waited for.
			expect(explorer.viewManager.cardPanel.place).not.toBeNull();
			vi.advanceTimersByTime(FOLLOW_WAIT_MS);
		} finally {
			vi.useRealTimers();
		}
		await settle();
		expect(panel()).toBeNull();
		expect(explorer.viewManager.cardPanel.place).toBeNull();
		expect(explorer.viewManager.edit.cell).toBeNull();
	});
});

// How the page learns that a member's path changed: the core's catalog moves it ('catalog'), the
// page is told and reads its members ('told'), the listing shows the new name ('listing'). The
// third way opens the edit before the page has read the Workspace's members.
type Step = 'catalog' | 'told' | 'listing';
const ways: [string, Step[], boolean][] = [
	['F2 or a bulk rename in the program', ['catalog', 'told', 'listing'], true],
	['a move by another program', ['listing', 'catalog', 'told'], true],
	["a move by another program, the edit opened before the Workspace's members were read", ['listing', 'catalog', 'told'], false],
	["a plug-in's or a flow's rename command, the page not told", ['catalog', 'listing'], true],
	['a move or paste by the program within the listing, the page not told', ['listing', 'catalog'], true]
];
// Each editor is opened on a.txt with text typed into its Title field, and names where that field is.
const editors: [string, string, (explorer: ExplorerPane) => Promise<unknown>, (path: string) => HTMLInputElement | null][] = [
	[
		'a Details cell',
		'details',
		async (explorer) => {
			renderDetails(explorer);
			await settle();
			explorer.viewManager.edit.start('/big/a.txt', 'prop_title');
			const typed = await vi.waitFor(() => {
				const found = rowField('/big/a.txt');
				if (!found) throw new Error('the cell of a.txt has no editor');
				return found;
			});
			typed.value = 'kept and more';
			await fireEvent.input(typed);
		},
		rowField
	],
	["a Grid card's Edit properties panel", 'grid', (explorer) => openPanelAndType(GridView as Component<{ explorer: ExplorerPane }>, explorer), () => field()]
];

describe.each(editors)('%s being typed into', (_name, mode, openAndType, fieldAt) => {
	// A card's panel opens only on a member the Workspace names.
	it.each(ways.filter(([, , membersRead]) => mode === 'details' || membersRead))('follows its member through %s, with the text typed', async (_way, steps, membersRead) => {
		const { explorer, listAt, moveInCatalog, hearCatalog } = await cardPane(mode, membersRead);
		await openAndType(explorer);
		vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
		try {
			for (const step of steps) {
				if (step === 'catalog') moveInCatalog('m_a', '/big/renamed.txt');
				else if (step === 'told') hearCatalog();
				else await listAt('/big/a.txt', '/big/renamed.txt');
				await settle();
			}
			// Well within the wait: the member is found by then.
			vi.advanceTimersByTime(SEEK_EVERY_MS);
			await settle();
			expect(explorer.viewManager.edit.cell?.filePath, 'the edit follows its member').toBe('/big/renamed.txt');
			// The views' own timers (and a wait still running) run before the real ones come back.
			vi.runOnlyPendingTimers();
		} finally {
			vi.useRealTimers();
		}
		await settle();
		expect(explorer.viewManager.edit.cell?.filePath, 'the edit is still open').toBe('/big/renamed.txt');
		await vi.waitFor(() => expect(fieldAt('/big/renamed.txt')?.value).toBe('kept and more'));
		if (mode !== 'details') expect(explorer.viewManager.cardPanel.place?.filePath).toBe('/big/renamed.txt');
	});
});
