import { describe, expect, it, vi } from 'vitest';
import type { PluginStorageAPI } from '$lib/plugins/settings/plugin-storage';
import { readStoredPreferencesAhead, saveStoredPreferences, takeStoredPreferences } from './stored-preferences';

function fakeStorage() {
	let stored: unknown = { activeTab: 'ratings' };
	const storage = {
		get: vi.fn(async () => stored),
		set: vi.fn(async (_key: string, value: unknown) => void (stored = value))
	} as unknown as PluginStorageAPI & { get: ReturnType<typeof vi.fn> };
	return storage;
}

describe('stored preferences read ahead', () => {
	it('hands the mount the reading made ahead, once', async () => {
		const storage = fakeStorage();
		readStoredPreferencesAhead(storage);
		readStoredPreferencesAhead(storage);
		expect(await takeStoredPreferences(storage)).toEqual({ activeTab: 'ratings' });
		expect(storage.get).toHaveBeenCalledTimes(1);
		await takeStoredPreferences(storage);
		expect(storage.get).toHaveBeenCalledTimes(2);
	});

	it('reads again after a save made the reading ahead stale', async () => {
		const storage = fakeStorage();
		readStoredPreferencesAhead(storage);
		await saveStoredPreferences({ activeTab: 'calendar' }, storage);
		expect(await takeStoredPreferences(storage)).toEqual({ activeTab: 'calendar' });
	});

	it('a failed reading gives no stored preferences', async () => {
		const storage = fakeStorage();
		storage.get.mockRejectedValueOnce(new Error('unreadable'));
		readStoredPreferencesAhead(storage);
		expect(await takeStoredPreferences(storage)).toBeNull();
	});
});
