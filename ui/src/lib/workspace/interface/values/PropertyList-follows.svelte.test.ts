// A file's property rows (the Page's, the File panel's) being edited while the file is renamed or
// moved with its folder keep what is typed, and their open editor, and save it to the member.
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { noteSubjectRenamed } from '$lib/core/subject-key';
import type { PropertyDef } from '../../model/workspace-fields';
import type { WorkspaceChannel, WorkspaceOpenSnapshot } from '../../model/workspace-types';
import { WorkspaceManager } from '../workspace-manager.svelte';
import { WorkspaceRepository } from '../workspace-repository.svelte';
import PropertyList from './PropertyList.svelte';

afterEach(cleanup);

const title: PropertyDef = { id: 'ti', name: 'ti', displayName: 'Title', type: 'text', sortOrder: 0 };
const count: PropertyDef = { id: 'nu', name: 'nu', displayName: 'Count', type: 'number', sortOrder: 1 };
const status = {
	id: 'st',
	name: 'st',
	displayName: 'Status',
	type: 'status',
	sortOrder: 2,
	options: [
		{ id: 'todo', value: 'To do', sortOrder: 0 },
		{ id: 'done', value: 'Done', sortOrder: 1 }
	]
} as PropertyDef;

async function mounted(path: string) {
	const writes: Record<string, unknown>[] = [];
	const files = [{ id: 'f1', path, filename: path.slice(path.lastIndexOf('/') + 1) }];
	const snapshot = (): WorkspaceOpenSnapshot => ({
		descriptor: { workspaceId: 'w1', rootPath: '/ws' },
		schema: { version: 7, properties: [], defaultView: { sortBy: 'filename', sortDirection: 'asc' }, savedViews: [] },
		properties: [title, count, status],
		files: files.map((f) => ({ ...f }))
	});
	const cells = [
		{ fileId: 'f1', propertyId: 'ti', value: { valueText: 'kept' } },
		{ fileId: 'f1', propertyId: 'nu', value: { valueNumber: 4 } },
		{ fileId: 'f1', propertyId: 'st', value: { valueText: 'todo' } }
	];
	const handlers: Record<string, (args: Record<string, unknown>) => unknown> = {
		inspect_portable_workspace_cmd: () => ({ hasPortableBundle: false }),
		queue_workspace_reconcile_cmd: () => null,
		get_workspace_open_snapshot_cmd: snapshot,
		get_workspace_files_cmd: () => snapshot().files,
		get_workspace_cells_cmd: (args) => ({
			cells: cells.filter((c) => (args.cells as { fileId: string; propertyId: string }[] | undefined)?.some((k) => k.fileId === c.fileId && k.propertyId === c.propertyId) ?? true)
		}),
		set_file_property_value_cmd: (args) => {
			if (args.filePath !== files[0].path) throw new Error(`File does not exist: ${String(args.filePath)}`);
			writes.push(args);
			return { cell: { workspaceId: 'w1', fileId: 'f1', propertyId: args.propertyId, operation: 'set', value: args.value, mutationVersion: writes.length } };
		}
	};
	const channel: WorkspaceChannel = {
		invoke: (async (name: string, args: Record<string, unknown> = {}) => handlers[name]?.(args) ?? null) as WorkspaceChannel['invoke']
	};
	const repository = new WorkspaceRepository(channel);
	const workspace = new WorkspaceManager({ id: 'pane', currentPath: () => '/ws', viewMode: () => 'details' }, { channel, repository });
	await workspace.loadWorkspace('/ws');
	const view = render(PropertyList, { file: { path, name: files[0].filename }, workspace, toastError: vi.fn() });
	const settle = async () => {
		for (let i = 0; i < 6; i++) {
			await tick();
			await Promise.resolve();
		}
	};
	await settle();
	// The file moves on disk and in the core's catalog; the Workspace record hears of it when asked.
	const move = (to: string) => {
		files[0] = { ...files[0], path: to, filename: to.slice(to.lastIndexOf('/') + 1) };
	};
	const hear = async () => {
		await repository.refresh(workspace.record!);
		await settle();
	};
	return { view, writes, settle, move, hear };
}

/** How the file's path changes, and whether the Workspace hears of it before the page's path moves. */
const ways = [
	{ way: 'a rename in the program', from: '/ws/a.txt', to: '/ws/renamed.txt', renamed: ['/ws/a.txt', '/ws/renamed.txt'], heardFirst: true },
	{ way: 'a rename by another program', from: '/ws/a.txt', to: '/ws/renamed.txt', renamed: ['/ws/a.txt', '/ws/renamed.txt'], heardFirst: false },
	{ way: 'its folder renamed', from: '/ws/sub/a.txt', to: '/ws/moved/a.txt', renamed: ['/ws/sub', '/ws/moved'], heardFirst: false }
];

const field = (name: string) => document.querySelector<HTMLInputElement>(`.property-list input[aria-label="${name}"]`);
const panel = () => document.body.querySelector<HTMLElement>('.floating-panel[aria-label="Status"]');

type Shown = { getByRole(role: string, options: { name: string }): HTMLElement };

/** The editors of a row: what is typed or opened before the change, and what is checked and saved after it. */
const editors = [
	{
		editor: 'a text row being typed into',
		begin: async (_view: Shown) => {
			const input = field('Title')!;
			input.focus();
			input.value = 'kept and more';
			await fireEvent.input(input);
		},
		during: () => expect(field('Title')?.value).toBe('kept and more'),
		finish: async () => {
			await fireEvent.blur(field('Title')!);
		},
		written: { propertyId: 'ti', value: { valueText: 'kept and more' } }
	},
	{
		editor: 'a number row being typed into',
		begin: async (_view: Shown) => {
			const input = field('Count')!;
			input.focus();
			input.value = '47';
			await fireEvent.input(input);
		},
		during: () => expect(field('Count')?.value).toBe('47'),
		finish: async () => {
			await fireEvent.blur(field('Count')!);
		},
		written: { propertyId: 'nu', value: { valueNumber: 47 } }
	},
	{
		editor: 'the Status editor open',
		begin: async (view: Shown) => {
			await fireEvent.click(view.getByRole('button', { name: 'Status' }));
			expect(panel()).not.toBeNull();
		},
		during: () => expect(panel()).not.toBeNull(),
		finish: async () => {
			await fireEvent.click([...panel()!.querySelectorAll('button')].find((b) => b.textContent?.trim() === 'Done')!);
		},
		written: { propertyId: 'st', value: { valueText: 'done' } }
	}
];

describe.each(editors)('$editor', ({ begin, during, finish, written }) => {
	it.each(ways)('keeps its typing and saves it to the member through $way', async ({ from, to, renamed, heardFirst }) => {
		const { view, writes, settle, move, hear } = await mounted(from);
		await begin(view);
		await settle();

		move(to);
		if (heardFirst) await hear();
		// The window hears of the rename, and the Page or the File panel shows the file at its new path.
		noteSubjectRenamed(renamed[0], renamed[1]);
		await view.rerender({ file: { path: to, name: to.slice(to.lastIndexOf('/') + 1) } });
		await settle();
		during();
		if (!heardFirst) await hear();
		during();

		await finish();
		await settle();
		await vi.waitFor(() => expect(writes.map((w) => ({ filePath: w.filePath, propertyId: w.propertyId, value: w.value }))).toEqual([{ filePath: to, ...written }]));
	});
});
