// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { makeFileEntry, type FileEntry } from '../file-entry';
import { openBulkRename, type BulkRenameEnvironment, type BulkRenamePane } from './open-bulk-rename';

const a = makeFileEntry('a.jpg', '/d/a.jpg');
const b = makeFileEntry('b.jpg', '/d/b.jpg');
const docs = makeFileEntry('docs', '/d/docs', { is_dir: true });

const renamed = [
	{ source: '/d/a.jpg', destination: '/d/img-1.jpg' },
	{ source: '/d/b.jpg', destination: '/d/img-2.jpg' },
	{ source: '/d/docs', destination: '/d/img-3' }
];
const turned = renamed.map((p) => ({ source: p.destination, destination: p.source }));

function setup() {
	const ratings: Record<string, number> = { '/d/a.jpg': 4 };
	const tags: Record<string, string[]> = { '/d/b.jpg': ['trip'] };
	const toasts: Parameters<BulkRenameEnvironment['toast']>[0][] = [];
	const events: { id: string; payload: unknown }[] = [];
	const calls: { name: string; args?: Record<string, unknown> }[] = [];
	const favorites = { updatePath: vi.fn(async () => 1) };
	let reply: unknown = { status: 'committed', renamed: turned };
	const env: BulkRenameEnvironment = {
		invoke: async <T,>(name: string, args?: Record<string, unknown>) => {
			calls.push({ name, args });
			return reply as T;
		},
		emit: (id, payload) => events.push({ id, payload }),
		favorites,
		workspace: {
			getRating: (p) => ratings[p] ?? 0,
			setRating: (p, r) => void (r > 0 ? (ratings[p] = r) : delete ratings[p]),
			getTagNames: (p) => tags[p] ?? [],
			setTagNames: (p, t) => void (t.length ? (tags[p] = t) : delete tags[p])
		},
		metadata: { invalidateForPath: vi.fn() },
		openModal: vi.fn(async (_files: FileEntry[]) => ({ renamed })),
		toast: (t) => toasts.push(t),
		alert: vi.fn(async () => {})
	};
	const pane: BulkRenamePane = {
		sortedFiles: [docs, a, b],
		selectedPaths: ['/d/b.jpg', '/d/a.jpg', '/d/docs'],
		selectedFile: a,
		refresh: vi.fn(async () => {})
	};
	return { env, pane, ratings, tags, toasts, events, calls, favorites, setReply: (r: unknown) => (reply = r) };
}

describe('openBulkRename', () => {
	it('opens on the selection as the pane shows it, then carries favourites, ratings, tags and the selection to the new paths', async () => {
		const s = setup();
		await openBulkRename(s.env, s.pane, [a, b, docs]);
		expect(s.env.openModal).toHaveBeenCalledWith([docs, a, b]);
		expect(s.ratings).toEqual({ '/d/img-1.jpg': 4 });
		expect(s.tags).toEqual({ '/d/img-2.jpg': ['trip'] });
		expect(s.favorites.updatePath).toHaveBeenCalledWith('/d/docs', '/d/img-3', 'img-3');
		expect(s.events.map((e) => e.id)).toEqual(['core.file.renamed', 'core.file.renamed', 'core.directory.renamed']);
		expect(s.env.metadata!.invalidateForPath).toHaveBeenCalledWith('/d/a.jpg');
		expect(s.pane.selectedPaths).toEqual(['/d/img-2.jpg', '/d/img-1.jpg', '/d/img-3']);
		expect(s.pane.selectedFile).toMatchObject({ path: '/d/img-1.jpg', name: 'img-1.jpg' });
		expect(s.toasts).toEqual([
			expect.objectContaining({ id: 'core.file.bulkRename.toast', message: 'Renamed 3 items', duration: 8000, dismissible: true, action: expect.objectContaining({ label: 'Undo' }) })
		]);
	});

	it.each([
		['on a file the rename left alone', ['/d/other.jpg']],
		['on one of the renamed files', ['/d/img-2.jpg']],
		['to nothing', []]
	])('keeps a selection the person made while the window caught up: %s', async (_case, chosen) => {
		const s = setup();
		s.pane.refresh = vi.fn(async () => void (s.pane.selectedPaths = chosen));
		const focused = s.pane.selectedFile;
		await openBulkRename(s.env, s.pane, [a, b, docs]);
		expect(s.pane.selectedPaths).toEqual(chosen);
		expect(s.pane.selectedFile).toBe(focused);
	});

	it('undoes once: the names, ratings and tags come back, and a second Undo does nothing', async () => {
		const s = setup();
		await openBulkRename(s.env, s.pane, [a, b, docs]);
		const undo = s.toasts[0].action!;
		undo.onclick();
		undo.onclick();
		await vi.waitFor(() => expect(s.toasts).toHaveLength(2));
		expect(s.calls).toEqual([{ name: 'bulk_rename_paths_cmd', args: { paths: turned } }]);
		expect(s.ratings).toEqual({ '/d/a.jpg': 4 });
		expect(s.tags).toEqual({ '/d/b.jpg': ['trip'] });
		expect(s.pane.selectedPaths).toEqual(['/d/b.jpg', '/d/a.jpg', '/d/docs']);
		expect(s.toasts[1]).toEqual({ id: 'core.file.bulkRename.undo.toast', message: 'Bulk Rename undone', variant: 'success', duration: 3500, dismissible: true });
	});

	it('shows a failed Undo in an alert with the paths that need recovery', async () => {
		const s = setup();
		await openBulkRename(s.env, s.pane, [a, b, docs]);
		s.setReply({
			status: 'failed',
			message: 'Could not commit /d/a.jpg: busy',
			phase: 'rollback',
			recovery: [{ originalPath: '/d/img-2.jpg', currentPath: null, error: 'Could not restore the original path: gone' }]
		});
		s.toasts[0].action!.onclick();
		await vi.waitFor(() => expect(s.env.alert).toHaveBeenCalled());
		expect(s.env.alert).toHaveBeenCalledWith({
			title: 'Could not undo Bulk Rename',
			message: 'Could not commit /d/a.jpg: busy\n\nPaths needing recovery:\n/d/img-2.jpg: Could not restore the original path: gone'
		});
		expect(s.ratings).toEqual({ '/d/img-1.jpg': 4 });
	});

	it('changes nothing when the dialog is cancelled', async () => {
		const s = setup();
		s.env.openModal = vi.fn(async () => null);
		expect(await openBulkRename(s.env, s.pane, [a, b])).toBeNull();
		expect(s.toasts).toEqual([]);
		expect(s.events).toEqual([]);
	});
});
