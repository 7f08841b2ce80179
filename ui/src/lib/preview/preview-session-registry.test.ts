// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { FileFacts, PreviewAPI, PreviewProvider, PreviewSession, PreviewToolbarEditorState } from '$lib/plugins/types';
import { PreviewSessionRegistry } from './preview-session-registry';

const api = { pluginId: 'quorex.test' } as PreviewAPI;
const file = (path: string): FileFacts => ({ name: path.split(/[\\/]/).pop()!, path, is_dir: false, is_file: true });
const flush = () => new Promise((r) => setTimeout(r, 0));

function editor(extra: Partial<PreviewToolbarEditorState> = {}): PreviewToolbarEditorState {
	return { isDirty: false, onSave: () => {}, ...extra };
}

/** A provider whose sessions are recorded, each with its own dispose and relocate spies. */
function provider(id = 'quorex.text.preview', make: (path: string) => Omit<PreviewSession, 'dispose' | 'relocate'> = () => ({})) {
	const made: (PreviewSession & { dispose: ReturnType<typeof vi.fn>; relocate: ReturnType<typeof vi.fn> })[] = [];
	const p: PreviewProvider = {
		type: 'preview',
		id,
		name: id,
		createSession: ({ file: f }) => {
			const session = { dispose: vi.fn(), relocate: vi.fn(), ...make(f.path) };
			made.push(session);
			return session;
		}
	};
	return { p, made };
}

afterEach(() => vi.restoreAllMocks());

describe('sharing and releasing sessions', () => {
	it('gives a provider without createSession no lease', async () => {
		const r = new PreviewSessionRegistry();
		expect(await r.acquire({ type: 'preview', id: 'plain', name: 'Plain' }, file('/a.txt'), api)).toBeUndefined();
		expect(r.has('plain', '/a.txt')).toBe(false);
	});

	it('shares one session between two hosts, keeps it while one holds it and disposes it after both', async () => {
		const r = new PreviewSessionRegistry();
		const { p, made } = provider();
		const [panel, tab] = await Promise.all([r.acquire(p, file('/a.txt'), api), r.acquire(p, file('/a.txt'), api)]);
		expect(made).toHaveLength(1);
		expect(panel!.session).toBe(tab!.session);
		panel!.release();
		await flush();
		expect(made[0].dispose).not.toHaveBeenCalled();
		expect(r.has(p.id, '/a.txt')).toBe(true);
		tab!.release();
		await flush();
		expect(made[0].dispose).toHaveBeenCalledOnce();
		expect(r.has(p.id, '/a.txt')).toBe(false);
	});

	it('lowers the count once for a lease released twice', async () => {
		const r = new PreviewSessionRegistry();
		const { p, made } = provider();
		const first = await r.acquire(p, file('/a.txt'), api);
		const second = await r.acquire(p, file('/a.txt'), api);
		first!.release();
		first!.release();
		await flush();
		expect(made[0].dispose).not.toHaveBeenCalled();
		second!.release();
		await flush();
		expect(made[0].dispose).toHaveBeenCalledOnce();
	});

	it('keeps a session that asks to be retained until a save of its path finds it clean', async () => {
		const r = new PreviewSessionRegistry();
		let saving = true;
		const { p, made } = provider(undefined, () => ({ retainOnRelease: () => saving }));
		(await r.acquire(p, file('/a.txt'), api))!.release();
		await flush();
		expect(r.has(p.id, '/a.txt')).toBe(true);
		await r.releaseCleanForPath('/a.txt');
		expect(made[0].dispose).not.toHaveBeenCalled();
		saving = false;
		await r.releaseCleanForPath('/other.txt');
		expect(r.has(p.id, '/a.txt')).toBe(true);
		await r.releaseCleanForPath('/a.txt');
		expect(made[0].dispose).toHaveBeenCalledOnce();
		expect(r.has(p.id, '/a.txt')).toBe(false);
	});

	it('leaves a held session alone when its path is saved', async () => {
		const r = new PreviewSessionRegistry();
		const { p, made } = provider();
		await r.acquire(p, file('/a.txt'), api);
		await r.releaseCleanForPath('/a.txt');
		expect(made[0].dispose).not.toHaveBeenCalled();
	});

	it('forgets a session whose factory fails, so a later acquire tries again', async () => {
		const r = new PreviewSessionRegistry();
		let fail = true;
		const p: PreviewProvider = {
			type: 'preview',
			id: 'flaky',
			name: 'Flaky',
			createSession: () => (fail ? Promise.reject(new Error('no codec')) : {})
		};
		await expect(r.acquire(p, file('/a.txt'), api)).rejects.toThrow('no codec');
		expect(r.has('flaky', '/a.txt')).toBe(false);
		fail = false;
		expect(await r.acquire(p, file('/a.txt'), api)).toBeDefined();
	});
});

describe('relocation', () => {
	it.each([
		['a file itself', '/w/a.txt', '/w/a.txt', '/w/b.txt', '/w/b.txt'],
		['a file below a renamed folder', '/w/docs/a.txt', '/w/docs', '/w/notes', '/w/notes/a.txt'],
		['a folder given with a trailing separator', '/w/docs/a.txt', '/w/docs/', '/w/notes/', '/w/notes/a.txt'],
		['a Windows path below a folder', 'C:\\W\\Docs\\a.txt', 'C:\\W\\Docs', 'C:\\W\\Notes', 'C:\\W\\Notes\\a.txt'],
		['a sibling with the same prefix', '/w/docs2/a.txt', '/w/docs', '/w/notes', '/w/docs2/a.txt']
	])('moves %s', async (_what, path, from, to, expected) => {
		const r = new PreviewSessionRegistry();
		const { p, made } = provider();
		await r.acquire(p, file(path), api);
		await r.relocatePath(from, to);
		expect(r.has(p.id, expected)).toBe(true);
		if (expected !== path) {
			expect(r.has(p.id, path)).toBe(false);
			expect(made[0].relocate).toHaveBeenCalledWith(path, expected);
		}
	});

	it('skips a move onto a key that already has a session', async () => {
		const r = new PreviewSessionRegistry();
		const { p, made } = provider();
		await r.acquire(p, file('/w/a.txt'), api);
		await r.acquire(p, file('/w/b.txt'), api);
		await r.relocate(p.id, '/w/a.txt', '/w/b.txt');
		expect(r.has(p.id, '/w/a.txt')).toBe(true);
		expect(made.map((s) => s.relocate.mock.calls.length)).toEqual([0, 0]);
	});

	it('lets a lease taken before the move release nothing', async () => {
		const r = new PreviewSessionRegistry();
		const { p, made } = provider();
		const lease = await r.acquire(p, file('/w/a.txt'), api);
		await r.relocate(p.id, '/w/a.txt', '/w/b.txt');
		lease!.release();
		await flush();
		expect(r.has(p.id, '/w/b.txt')).toBe(true);
		expect(made[0].dispose).not.toHaveBeenCalled();
	});
});

describe('dirty, replaceable and finalize checks', () => {
	it('ignores sessions that have not settled yet', async () => {
		const r = new PreviewSessionRegistry();
		let settle!: (s: PreviewSession) => void;
		const p: PreviewProvider = {
			type: 'preview',
			id: 'slow',
			name: 'Slow',
			createSession: () => new Promise<PreviewSession>((resolve) => (settle = resolve))
		};
		const pending = r.acquire(p, file('/a.txt'), api);
		expect(r.has('slow', '/a.txt')).toBe(true);
		expect([r.isDirtyForPath('/a.txt'), r.isReplaceableForPath('/a.txt')]).toEqual([false, true]);
		settle({ editor: editor({ isDirty: true }) });
		await pending;
		expect([r.isDirtyForPath('/a.txt'), r.isReplaceableForPath('/a.txt')]).toEqual([true, false]);
	});

	it.each([
		['clean', {}, true],
		['saving', { saving: true }, false],
		['retained', { retain: true }, false]
	])('a %s session is replaceable: %s', async (_what, { saving, retain }: { saving?: boolean; retain?: boolean }, replaceable) => {
		const r = new PreviewSessionRegistry();
		const { p } = provider(undefined, () => ({ editor: editor({ saving }), retainOnRelease: () => retain === true }));
		await r.acquire(p, file('/a.txt'), api);
		expect(r.isReplaceableForPath('/a.txt')).toBe(replaceable);
	});

	it('answers true for a path without sessions', async () => {
		const r = new PreviewSessionRegistry();
		expect([await r.finalizePath('/none'), await r.finalizeProviderPath('x', '/none'), await r.finalizeAll()]).toEqual([
			true,
			true,
			true
		]);
	});

	it('lets one dirty session without onFinalize pass the path check but fail the provider and window checks', async () => {
		const r = new PreviewSessionRegistry();
		const { p } = provider(undefined, () => ({ editor: editor({ isDirty: true }) }));
		await r.acquire(p, file('/a.txt'), api);
		expect(await r.finalizePath('/a.txt')).toBe(true);
		expect(await r.finalizeProviderPath(p.id, '/a.txt')).toBe(false);
		expect(await r.finalizeAll()).toBe(false);
	});

	it('asks onFinalize when a session has one', async () => {
		const r = new PreviewSessionRegistry();
		const onFinalize = vi.fn(async () => false);
		const { p } = provider(undefined, () => ({ editor: editor({ isDirty: true, onFinalize }) }));
		await r.acquire(p, file('/a.txt'), api);
		expect(await r.finalizePath('/a.txt')).toBe(false);
		onFinalize.mockResolvedValue(true);
		expect(await r.finalizeProviderPath(p.id, '/a.txt')).toBe(true);
		expect(await r.finalizeAll()).toBe(true);
	});

	it('logs a failing finalizer and keeps the window open', async () => {
		const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
		const r = new PreviewSessionRegistry();
		const failure = new Error('disk full');
		const { p } = provider(undefined, () => ({
			editor: editor({ onFinalize: () => Promise.reject(failure) })
		}));
		await r.acquire(p, file('/a.txt'), api);
		expect(await r.finalizeAll()).toBe(false);
		expect(logged).toHaveBeenCalledWith('Preview session finalizer failed', failure);
	});

	it('forgets every entry on clear without disposing', async () => {
		const r = new PreviewSessionRegistry();
		const { p, made } = provider();
		await r.acquire(p, file('/a.txt'), api);
		r.clear();
		expect(r.has(p.id, '/a.txt')).toBe(false);
		expect(made[0].dispose).not.toHaveBeenCalled();
	});
});
