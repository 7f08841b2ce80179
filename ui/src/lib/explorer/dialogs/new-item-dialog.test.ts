// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { NewItemDialogState, type NewItemRequest } from './new-item-dialog.svelte';

/** A bridge over a set of existing paths; records every call. */
function fakeBridge(existing: string[] = [], failure?: string) {
	const calls: { name: string; args: Record<string, unknown> }[] = [];
	const paths = new Set(existing);
	return {
		calls,
		paths,
		async invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
			calls.push({ name, args });
			if (name === 'check_conflicts_cmd') return (args.sources as string[]).filter((p) => paths.has(p)) as T;
			if (failure) throw failure;
			paths.add(args.path as string);
			return null as T;
		}
	};
}

async function create(request: NewItemRequest, name: string, bridge = fakeBridge()) {
	const dialog = new NewItemDialogState(bridge, request);
	dialog.name = name;
	return { path: await dialog.create(), dialog, bridge };
}

describe('new item dialogs', () => {
	it.each([
		[{ kind: 'file', folder: '/docs', extension: 'md' }, 'Notes', '/docs/Notes.md'],
		[{ kind: 'file', folder: '/docs', extension: 'md' }, 'Notes.MD', '/docs/Notes.MD'],
		[{ kind: 'file', folder: '/docs', extension: 'md' }, ' notes.txt ', '/docs/notes.txt.md'],
		[{ kind: 'file', folder: '/home/ann/' }, 'a.txt', '/home/ann/a.txt'],
		[{ kind: 'folder', folder: '/' }, 'srv', '/srv'],
		[{ kind: 'folder', folder: 'C:\\' }, 'Data', 'C:\\Data'],
		[{ kind: 'folder', folder: 'C:\\Users\\ann' }, 'Data', 'C:\\Users\\ann\\Data']
	] as [NewItemRequest, string, string][])('%o with %s creates %s', async (request, name, expected) => {
		const { path, bridge } = await create(request, name);
		expect(path).toBe(expected);
		const made = bridge.calls.at(-1)!;
		expect(made.name).toBe(request.kind === 'folder' ? 'create_directory_cmd' : 'write_text_file_cmd');
		expect(made.args.path).toBe(expected);
	});

	it('writes the initial content and hides the suffix hint once a dot is typed', async () => {
		const dialog = new NewItemDialogState(fakeBridge(), { kind: 'file', folder: '/d', extension: 'csv', content: 'a,b\n' });
		dialog.name = 'table';
		expect(dialog.suffixHint).toBe('.csv');
		dialog.name = 'table.';
		expect(dialog.suffixHint).toBe('');
		const { bridge } = await create({ kind: 'file', folder: '/d', extension: 'csv', content: 'a,b\n' }, 'table');
		expect(bridge.calls.at(-1)!.args).toEqual({ path: '/d/table.csv', content: 'a,b\n' });
	});

	it.each([
		['folder', '   ', 'Folder name cannot be empty'],
		['file', '', 'File name cannot be empty'],
		['folder', 'a/b', 'Name cannot contain "/" or "\\"'],
		['file', '..\\x', 'Name cannot contain "/" or "\\"'],
		['folder', '..', 'Name cannot be "." or ".."'],
		['file', '.', 'Name cannot be "." or ".."']
	] as const)('refuses the %s name %j without calling the core', async (kind, name, message) => {
		const { path, dialog, bridge } = await create({ kind, folder: '/d' }, name);
		expect(path).toBeNull();
		expect(dialog.error).toBe(message);
		expect(bridge.calls).toEqual([]);
	});

	it.each(['folder', 'file'] as const)('never replaces an existing item when creating a %s', async (kind) => {
		const bridge = fakeBridge(['/d/taken']);
		const { path, dialog } = await create({ kind, folder: '/d' }, 'taken', bridge);
		expect(path).toBeNull();
		expect(dialog.error).toBe('Path already exists: /d/taken');
		expect(dialog.name).toBe('taken');
		expect(bridge.calls.map((c) => c.name)).toEqual(['check_conflicts_cmd']);
		expect(bridge.calls[0].args).toEqual({ sources: ['/d/taken'], destDir: '/d' });
	});

	it('shows the core failure under the field and allows another try', async () => {
		const failing = fakeBridge([], "Failed to create directory '/ro/x': Permission denied (os error 13)");
		const { path, dialog } = await create({ kind: 'folder', folder: '/ro' }, 'x', failing);
		expect(path).toBeNull();
		expect(dialog.error).toBe("Failed to create directory '/ro/x': Permission denied (os error 13)");
		expect(dialog.name).toBe('x');
		expect(dialog.creating).toBe(false);
		expect(dialog.canCreate).toBe(true);
	});
});
