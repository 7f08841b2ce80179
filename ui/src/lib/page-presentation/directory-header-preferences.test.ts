import { describe, expect, it, vi } from 'vitest';
import { DirectoryHeaderPreferences, type DirectoryHeaderHost } from './directory-header-preferences.svelte';

/** A Folder Store of one directory that refuses stale revisions, and a channel between windows. */
function fakeStore() {
	const folder = { fileHeaderHidden: false, pageHeaderHidden: false, presentationRevision: 1 };
	const listeners: ((p: unknown) => void)[] = [];
	const calls: string[] = [];
	const host = (fail = false): DirectoryHeaderHost => ({
		async invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
			calls.push(name);
			if (name === 'inspect_folder_presentation_cmd') return { ...folder } as T;
			if (name === 'relocate_folder_path_cmd') return null as T;
			if (fail || args.expectedRevision !== folder.presentationRevision) throw new Error('stale presentation revision');
			const key = args.mode === 'file' ? 'fileHeaderHidden' : 'pageHeaderHidden';
			folder[key] = args.hidden as boolean;
			folder.presentationRevision += 1;
			return { folder: { ...folder } } as T;
		},
		announce: (payload) => listeners.forEach((l) => l(payload)),
		listen: async (handler) => {
			listeners.push(handler);
			return () => {};
		}
	});
	return { folder, host, calls };
}

describe('DirectoryHeaderPreferences', () => {
	it('hides a header at once and in the other window, whose next toggle is not refused as stale', async () => {
		const store = fakeStore();
		const here = new DirectoryHeaderPreferences(store.host());
		const there = new DirectoryHeaderPreferences(store.host());
		here.init();
		there.init();
		await vi.waitFor(() => expect(there.isHidden('/d', 'page')).toBe(false));
		await there.ensure('/d');
		expect(await here.setHidden('/d', 'page', true)).toBe(true);
		expect(there.isHidden('/d', 'page')).toBe(true);
		await vi.waitFor(() => expect(store.calls.filter((c) => c === 'inspect_folder_presentation_cmd').length).toBeGreaterThanOrEqual(3));
		expect(await there.setHidden('/d', 'file', true)).toBe(true);
		expect(store.folder).toMatchObject({ fileHeaderHidden: true, pageHeaderHidden: true });
	});

	it('rolls back a refused write and reads the directory again', async () => {
		const store = fakeStore();
		const prefs = new DirectoryHeaderPreferences(store.host(true));
		await prefs.ensure('/d');
		expect(await prefs.setHidden('/d', 'file', true)).toBe(false);
		expect(prefs.isHidden('/d', 'file')).toBe(false);
		expect(store.calls.at(-1)).toBe('inspect_folder_presentation_cmd');
	});

	it("succeeds after another write in this window moved the folder's revision on", async () => {
		const store = fakeStore();
		const prefs = new DirectoryHeaderPreferences(store.host());
		await prefs.ensure('/d');
		// The Explorer saves the folder's view: the cached revision is now stale.
		store.folder.presentationRevision += 1;
		expect(await prefs.setHidden('/d', 'page', true)).toBe(true);
		expect(prefs.isHidden('/d', 'page')).toBe(true);
		expect(store.folder.pageHeaderHidden).toBe(true);
	});

	it('moves cached directories along with a relocated folder', async () => {
		const store = fakeStore();
		store.folder.pageHeaderHidden = true;
		const prefs = new DirectoryHeaderPreferences(store.host());
		await prefs.ensure('/a/b');
		await prefs.relocate('/a', '/z');
		expect(prefs.isHidden('/z/b', 'page')).toBe(true);
	});
});
