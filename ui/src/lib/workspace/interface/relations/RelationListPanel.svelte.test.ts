// The Relation picker lists its target workspace's files as they are after a reconcile of that
// workspace, so a file renamed there outside the program is offered at its new path.
import { cleanup, render } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import RelationListPanel from './RelationListPanel.svelte';
import type { WorkspaceChannel } from '../../model/workspace-types';

afterEach(() => {
	cleanup();
	vi.useRealTimers();
});

const deferred = () => {
	let resolve!: () => void;
	const promise = new Promise<void>((r) => (resolve = r));
	return { promise, resolve };
};

function mount(path: string, reconcile: ((path: string) => Promise<unknown>) | undefined) {
	// The catalog names the file by its new name once the reconcile has run.
	let reconciled = false;
	const invoke = vi.fn(async () => ({ state: 'ready', files: [{ id: 'f1', path: `/lib/${reconciled ? 'moved' : 'old'}.md`, filename: reconciled ? 'moved.md' : 'old.md' }] }));
	const view = render(RelationListPanel, {
		props: {
			channel: { invoke } as unknown as WorkspaceChannel,
			target: { path, workspaceId: 'w2' },
			current: { workspaceId: 'w1', path: '/ws' },
			known: [],
			targets: [],
			showFileExtensions: true,
			onAppend: () => {},
			onRemove: () => {},
			onReorder: () => {},
			onOpen: () => {},
			onOpenWorkspace: () => {},
			reconcile: reconcile && ((p: string) => reconcile(p).then(() => (reconciled = true)))
		}
	});
	return { view, invoke };
}

describe('the Relation picker reconciles its target workspace before listing', () => {
	it('lists once the reconcile has run, naming the file at its new path', async () => {
		const run = deferred();
		const reconcile = vi.fn(() => run.promise);
		const { view, invoke } = mount('/lib', reconcile);
		expect(reconcile).toHaveBeenCalledWith('/lib');
		expect(view.getByText('Loading items...')).toBeTruthy();
		await Promise.resolve();
		expect(invoke).not.toHaveBeenCalled();
		run.resolve();
		expect(await view.findByText('moved.md')).toBeTruthy();
		expect(view.queryByText('old.md')).toBeNull();
		expect(invoke).toHaveBeenCalledTimes(1);
	});

	it('lists after a short wait when the reconcile is slow, and lists again when it ends', async () => {
		vi.useFakeTimers();
		const run = deferred();
		const { view, invoke } = mount('/lib', () => run.promise);
		await vi.advanceTimersByTimeAsync(300);
		expect(view.getByText('old.md')).toBeTruthy();
		run.resolve();
		await vi.advanceTimersByTimeAsync(0);
		expect(view.getByText('moved.md')).toBeTruthy();
		expect(invoke).toHaveBeenCalledTimes(2);
	});

	it.each([
		['a failed reconcile', '/lib', () => Promise.reject(new Error('gone'))],
		['no target path', '', vi.fn(async () => {})],
		['no reconcile', '/lib', undefined]
	])('lists all the same with %s', async (_, path, reconcile) => {
		const { view, invoke } = mount(path, reconcile);
		expect(await view.findByText(/\.md$/)).toBeTruthy();
		expect(invoke).toHaveBeenCalledTimes(1);
		if (path === '' && reconcile) expect(reconcile).not.toHaveBeenCalled();
	});
});
