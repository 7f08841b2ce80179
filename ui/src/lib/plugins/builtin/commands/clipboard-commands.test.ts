import { describe, expect, it, vi } from 'vitest';
import { ClipboardService } from '$lib/explorer/clipboard/clipboard-service.svelte';
import { clipboardCommandProvider, copyToast, pasteToast } from './clipboard-commands';
import { fakeHost, fakePane, file, folder, parentRow } from './test-support';
import type { BuiltinCommandContext } from './types';

function setup() {
	const pane = fakePane([file('a.txt'), file('b.txt'), file('c.txt'), folder('docs'), parentRow()], { path: '/t' });
	const host = fakeHost(pane);
	const copied: string[] = [];
	host.copyText = vi.fn(async (text: string) => (copied.push(text), true));
	host.clipboard = new ClipboardService({
		invoke: host.invoke,
		refreshWorkspacePane: () => {}
	});
	host.replies.copy_files_cmd = (args: { sources: string[]; destDir: string }) =>
		args.sources.map((s) => ({ source: s, destination: `${args.destDir}/x`, success: true, error: null, was_renamed: null }));
	const provider = clipboardCommandProvider(host);
	const command = (id: string) => provider.commands.find((c) => c.id === id)!;
	const ctx = (target: BuiltinCommandContext['targetFile'], selected = target ? [target] : []): BuiltinCommandContext => ({
		pane: pane as never,
		selectedFiles: selected,
		targetFile: target,
		currentPath: '/t',
		isWorkspace: false,
		hasPropertySchema: false,
		activeContextKeys: new Set()
	});
	return { host, command, ctx, copied };
}

describe('clipboard commands', () => {
	it.each([
		['a right-clicked folder', folder('docs'), '/t/docs'],
		['a right-clicked file', file('a.txt'), '/t'],
		['the parent row', parentRow(), '/t'],
		['no entry', null, '/t']
	])('paste on %s goes to %s', async (_name, target, destDir) => {
		const s = setup();
		s.host.clipboard!.copy(['/elsewhere/z.txt']);
		await s.command('core.clipboard.paste').action(s.ctx(target));
		expect(s.host.calls).toEqual([{ name: 'copy_files_cmd', args: { sources: ['/elsewhere/z.txt'], destDir, conflictResolution: 'rename' } }]);
		expect(s.command('core.clipboard.paste').toastData).toBeTypeOf('function');
	});

	it('copies one path, or several paths one a line with no line feed after the last', async () => {
		const s = setup();
		await s.command('core.clipboard.copyPath').action(s.ctx(file('a.txt')));
		const three = [file('a.txt'), parentRow(), file('b.txt'), file('c.txt')];
		await s.command('core.clipboard.copyPaths').action(s.ctx(three[0], three));
		expect(s.copied).toEqual(['/t/a.txt', '/t/a.txt\n/t/b.txt\n/t/c.txt']);
	});

	it('cuts the selection without the parent row, remembering its folders', async () => {
		const s = setup();
		const selected = [parentRow(), file('a.txt'), folder('docs')];
		expect(s.command('core.clipboard.cut').when!(s.ctx(parentRow()))).toBe(false);
		await s.command('core.clipboard.cut').action(s.ctx(selected[1], selected));
		expect([s.host.clipboard!.operation, s.host.clipboard!.paths, [...s.host.clipboard!.directoryPaths]]).toEqual([
			'cut',
			['/t/a.txt', '/t/docs'],
			['/t/docs']
		]);
	});

	it('shows the Copy toast for the non-parent selection', () => {
		const s = setup();
		const toast = s.command('core.clipboard.copy').toastData as (ctx: BuiltinCommandContext) => unknown;
		expect(toast(s.ctx(file('a.txt')))).toMatchObject({ id: 'core.clipboard.copy.toast', message: 'Copied to clipboard', variant: 'success', duration: 3000 });
		expect(toast(s.ctx(file('a.txt'), [file('a.txt'), parentRow(), file('b.txt')]))).toMatchObject({ message: 'Copied 2 items to clipboard' });
		expect(copyToast(0)).toBeNull();
	});

	it.each([
		[null, null],
		[{ kind: 'noop' }, null],
		[{ kind: 'result', succeeded: 0, failed: 0 }, null],
		[{ kind: 'error' }, { message: 'Paste failed', variant: 'error', duration: 5000 }],
		[{ kind: 'result', succeeded: 1, failed: 0 }, { message: 'Pasted 1 item', variant: 'success', duration: 4000 }],
		[{ kind: 'result', succeeded: 4, failed: 0 }, { message: 'Pasted 4 items', variant: 'success', duration: 4000 }],
		// A conflict renamed what was pasted: the toast names the new name.
		[
			{ kind: 'result', succeeded: 1, failed: 0, renamed: ['q (2).txt'] },
			{ message: 'Pasted as “q (2).txt”', description: 'An item of that name was already there.', variant: 'success', duration: 5000 }
		],
		[
			{ kind: 'result', succeeded: 3, failed: 0, renamed: ['a (2).txt', 'b (2).txt'] },
			{ message: 'Pasted 3 items', description: 'Renamed to “a (2).txt”, “b (2).txt”', variant: 'success', duration: 5000 }
		],
		[{ kind: 'result', succeeded: 0, failed: 1 }, { message: 'Paste failed', description: '1 item could not be pasted.', variant: 'error', duration: 6000 }],
		[{ kind: 'result', succeeded: 0, failed: 3 }, { message: 'Paste failed', description: '3 items could not be pasted.', variant: 'error', duration: 6000 }],
		[{ kind: 'result', succeeded: 2, failed: 1 }, { message: 'Paste completed with errors', description: '2 succeeded, 1 failed.', variant: 'warning', duration: 6000 }],
		// The first failure's message says why.
		[{ kind: 'error', reason: 'Target folder is gone' }, { message: 'Paste failed', description: 'Target folder is gone', variant: 'error', duration: 5000 }],
		[
			{ kind: 'result', succeeded: 0, failed: 2, reason: 'Source not found: /a/x.txt' },
			{ message: 'Paste failed', description: '2 items could not be pasted. Source not found: /a/x.txt', variant: 'error', duration: 6000 }
		],
		[
			{ kind: 'result', succeeded: 1, failed: 1, reason: 'Source not found: /a/x.txt' },
			{ message: 'Paste completed with errors', description: '1 succeeded, 1 failed. Source not found: /a/x.txt', variant: 'warning', duration: 6000 }
		]
	] as const)('a paste outcome %j shows %j', (outcome, expected) => {
		const toast = pasteToast(outcome as never);
		if (expected === null) expect(toast).toBeNull();
		else expect(toast).toEqual({ id: 'core.clipboard.paste.toast', dismissible: true, ...expected });
	});
});
