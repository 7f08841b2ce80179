// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { SavedViewIdentity } from './saved-view-identity.svelte';
import type { SavedView } from '$lib/layout/views/saved-view-state.svelte';

function setup(save?: (id: string, patch: { name?: string; icon?: string }) => Promise<SavedView | undefined>) {
	let stored: SavedView | undefined = { id: 'v', name: 'Photos', viewMode: 'details' };
	const host = {
		view: () => stored,
		save: vi.fn(save ?? (async (_id: string, patch: { name?: string; icon?: string }) => (stored = { ...stored!, ...patch })))
	};
	return { identity: new SavedViewIdentity(host, 'v'), host, drop: () => (stored = undefined) };
}

describe('saved view identity', () => {
	it.each([
		['a blank name is refused and the stored name shows again', '   ', 0, 'View name is required'],
		['an unchanged name saves nothing', ' Photos ', 0, ''],
		['a new name is saved trimmed', ' Pictures ', 1, '']
	])('%s', async (_why, typed, saves, message) => {
		const { identity, host } = setup();
		identity.input(typed);
		await identity.commitName();
		expect(host.save).toHaveBeenCalledTimes(saves);
		if (saves) expect(host.save).toHaveBeenCalledWith('v', { name: typed.trim() });
		expect(identity.message).toBe(message);
		expect(identity.pendingName).toBeNull();
	});

	it('a late answer does not overwrite a newer edit, and saves run one after another', async () => {
		const order: string[] = [];
		let release!: () => void;
		const { identity } = setup(async (_id, patch) => {
			order.push(`start ${patch.name ?? patch.icon}`);
			if (patch.name === 'First') await new Promise<void>((r) => (release = r));
			order.push(`end ${patch.name ?? patch.icon}`);
			return { id: 'v', name: patch.name ?? 'x', viewMode: 'details' };
		});
		identity.input('First');
		const saving = identity.commitName();
		identity.input('Second draft');
		const icon = identity.setIcon('mdi:star');
		await Promise.resolve();
		release();
		await Promise.all([saving, icon]);
		expect(order).toEqual(['start First', 'end First', 'start mdi:star', 'end mdi:star']);
		// The field still shows what the user typed after the first save.
		expect(identity.name).toBe('Second draft');
	});

	it('a failed save, or a view that is gone, shows "Could not save view"', async () => {
		const failing = setup(async () => Promise.reject(new Error('disk full')));
		failing.identity.input('New');
		await failing.identity.commitName();
		expect(failing.identity.message).toBe('Could not save view');

		const gone = setup();
		gone.identity.input('New');
		gone.drop();
		await gone.identity.setIcon('mdi:star');
		expect(gone.identity.message).toBe('Could not save view');
		expect(gone.host.save).not.toHaveBeenCalled();
	});
});
