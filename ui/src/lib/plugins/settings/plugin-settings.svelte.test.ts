// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { PluginSettingsService, resolveViewOption, validatePluginSettingsSchema, validatePluginSettingsValue } from './plugin-settings.svelte';
import type { PluginSettingsSchema, SettingsField } from '../types';

const schema: PluginSettingsSchema = {
	title: 'Grid',
	fields: [
		{ key: 'showNames', type: 'boolean', label: 'Show names', default: true },
		{ key: 'size', type: 'number', label: 'Size', default: 2, min: 1, max: 5, step: 0.5 },
		{ key: 'fit', type: 'select', label: 'Fit', default: 'cover', options: [{ value: 'cover', label: 'Cover' }, { value: 'contain', label: 'Contain' }] }
	]
};

function service(stored: Record<string, unknown> = {}) {
	const file = new Map<string, unknown>(Object.entries(stored));
	const store = { get: vi.fn(async (k: string) => file.get(k) ?? null), set: vi.fn(async (k: string, v: unknown) => void file.set(k, v)) };
	const logError = vi.fn();
	return { settings: new PluginSettingsService(store, logError), store, file, logError };
}

describe('plug-in settings schema', () => {
	const field = (extra: Record<string, unknown>) => ({ title: 'T', fields: [{ key: 'k', label: 'K', type: 'string', default: '', ...extra }] }) as PluginSettingsSchema;
	it.each([
		['a blank title', { title: ' ', fields: [] }, 'Invalid plugin settings schema: title is required'],
		['a key starting with a digit', field({ key: '1k' }), `Invalid plugin setting "1k": key must start with a letter and contain only letters, digits, '.', '_', or '-'`],
		['a repeated key', { title: 'T', fields: [schema.fields[0], schema.fields[0]] }, 'Invalid plugin setting "showNames": key is duplicated'],
		['a blank label', field({ label: '' }), 'Invalid plugin setting "k": label is required'],
		['min above max', field({ type: 'number', default: 1, min: 3, max: 2 }), 'Invalid plugin setting "k": min must be finite and no greater than max'],
		['an infinite max', field({ type: 'number', default: 1, max: Infinity }), 'Invalid plugin setting "k": max must be finite'],
		['a zero step', field({ type: 'number', default: 1, step: 0 }), 'Invalid plugin setting "k": step must be a positive finite number'],
		['a select without options', field({ type: 'select', options: [] }), 'Invalid plugin setting "k": select fields require at least one option'],
		['a blank option label', field({ type: 'select', default: 'a', options: [{ value: 'a', label: ' ' }] }), 'Invalid plugin setting "k": select option values and labels are required'],
		['a repeated option', field({ type: 'select', default: 'a', options: [{ value: 'a', label: 'A' }, { value: 'a', label: 'B' }] }), 'Invalid plugin setting "k": select option "a" is duplicated'],
		['a default outside the contract', field({ type: 'boolean', default: 'yes' }), 'Invalid plugin setting "k": default does not satisfy the field contract']
	])('refuses %s', (_, bad, message) => {
		expect(() => validatePluginSettingsSchema(bad as PluginSettingsSchema)).toThrow(message);
	});

	it.each([
		[2.5, true],
		[2.25, false],
		[0.5, false],
		[5.5, false],
		[Number.NaN, false]
	])('a number field with min 1 and step 0.5 takes %s: %s', (value, ok) => {
		expect(validatePluginSettingsValue(schema.fields[1] as SettingsField, value)).toBe(ok);
	});
});

describe('PluginSettingsService', () => {
	it('ignores a stored value of the wrong type in favour of the default but keeps it stored', async () => {
		const { settings, store } = service({ 'plugin:quorex.view.grid': { showNames: 'no', size: 3, stray: 1 } });
		await settings.loadSettings('quorex.view.grid', schema);
		expect(settings.getAll('quorex.view.grid')).toEqual({ showNames: true, size: 3, fit: 'cover' });
		expect([settings.getStored('quorex.view.grid', 'showNames'), settings.getStored('quorex.view.grid', 'stray')]).toEqual(['no', 1]);
		expect(store.get).toHaveBeenCalledWith('plugin:quorex.view.grid');
		expect(settings.getAll('other')).toEqual({});
	});

	it('reads the settings of plug-ins loading together in one store read, each with its own values', async () => {
		const file = new Map<string, unknown>([['plugin:a', { size: 3 }], ['plugin:b', { size: 9, fit: 'contain' }]]);
		const store = {
			get: vi.fn(),
			getMany: vi.fn(async (keys: string[]) => keys.map((k) => file.get(k) ?? null)),
			set: vi.fn()
		};
		const settings = new PluginSettingsService(store);
		const empty = { title: 'Empty', fields: [] };
		await Promise.all([settings.loadSettings('a', schema), settings.loadSettings('b', schema), settings.loadSettings('c', schema), settings.loadSettings('d', empty)]);
		expect(store.getMany.mock.calls).toEqual([[['plugin:a', 'plugin:b', 'plugin:c']]]);
		expect(store.get).not.toHaveBeenCalled();
		expect(['a', 'b', 'c'].map((id) => settings.getAll(id))).toEqual([
			{ showNames: true, size: 3, fit: 'cover' },
			{ showNames: true, size: 2, fit: 'contain' },
			{ showNames: true, size: 2, fit: 'cover' }
		]);
		// A later load is a read of its own; a failed read fails each load in it.
		store.getMany.mockRejectedValueOnce(new Error('store gone'));
		const failed = [settings.loadSettings('e', schema), settings.loadSettings('f', schema)];
		await expect(Promise.all(failed.map((p) => p.catch((e: Error) => e.message)))).resolves.toEqual(['store gone', 'store gone']);
		expect(store.getMany).toHaveBeenCalledTimes(2);
		expect(settings.isLoaded('e')).toBe(false);
	});

	it('reads ahead the settings of plug-ins still loading in one read that their loads take, unless a write came between', async () => {
		const file = new Map<string, unknown>([['plugin:a', { size: 3 }], ['plugin:b', { size: 4 }], ['plugin:c', { size: 5 }]]);
		const store = {
			get: vi.fn(),
			getMany: vi.fn(async (keys: string[]) => keys.map((k) => file.get(k) ?? null)),
			set: vi.fn(async (k: string, v: unknown) => void file.set(k, v))
		};
		const settings = new PluginSettingsService(store);
		settings.readAhead(['a', 'b', 'c']);
		await Promise.resolve();
		expect(store.getMany.mock.calls).toEqual([[['plugin:a', 'plugin:b', 'plugin:c']]]);
		file.set('plugin:a', { size: 1 });
		await settings.deleteSettings('b');
		await Promise.all([settings.loadSettings('a', schema), settings.loadSettings('b', schema)]);
		// a takes the read made ahead (its later change is for a later load); b's write dropped it.
		expect([settings.get('a', 'size'), settings.get('b', 'size')]).toEqual([3, 2]);
		expect(store.getMany.mock.calls.slice(1)).toEqual([[['plugin:b']]]);
		// A read taken once is gone; a failed read ahead fails only the load that takes it.
		store.getMany.mockRejectedValueOnce(new Error('store gone'));
		settings.readAhead(['d']);
		await expect(settings.loadSettings('d', schema)).rejects.toThrow('store gone');
		await settings.loadSettings('c', schema);
		await settings.loadSettings('a', schema);
		expect([settings.get('c', 'size'), settings.get('a', 'size')]).toEqual([5, 1]);
	});

	it('refuses unknown keys and bad values, persists before publishing, and keeps values when the save fails', async () => {
		const { settings, store, file } = service({ 'plugin:p': { stray: 1 } });
		await settings.loadSettings('p', schema);
		await expect(settings.set('p', 'stray', 2)).rejects.toThrow('Unknown plugin setting "stray" for "p"');
		await expect(settings.set('p', 'size', 2.25)).rejects.toThrow('Invalid plugin setting "size": value does not satisfy the field contract');
		const seen: unknown[] = [];
		settings.getAPI('p').onChange((c) => seen.push([c, settings.get('p', c.key), file.get('plugin:p')]));
		await settings.set('p', 'fit', 'contain');
		expect(seen).toEqual([[{ key: 'fit', value: 'contain' }, 'contain', { stray: 1, fit: 'contain' }]]);
		store.set.mockRejectedValueOnce(new Error('disk full'));
		await expect(settings.set('p', 'fit', 'cover')).rejects.toThrow('disk full');
		expect(settings.get('p', 'fit')).toBe('contain');
		await settings.unset('p', 'fit');
		expect([settings.get('p', 'fit'), file.get('plugin:p')]).toEqual(['cover', { stray: 1 }]);
	});

	it('resets to defaults telling every field, survives a failing listener and unsubscribes once', async () => {
		const { settings, logError, file } = service({ 'plugin:p': { size: 4 } });
		await settings.loadSettings('p', schema);
		const api = settings.getAPI('p');
		expect(settings.getAPI('p')).toBe(api);
		const changes: unknown[] = [];
		api.onChange(() => {
			throw new Error('listener');
		});
		const sub = api.onChange((c) => changes.push(c));
		await api.reset();
		expect(changes).toEqual([{ key: 'showNames', value: true }, { key: 'size', value: 2 }, { key: 'fit', value: 'cover' }]);
		expect(file.get('plugin:p')).toEqual({});
		expect(logError).toHaveBeenCalledWith('Plugin settings listener failed for "p"', expect.any(Error));
		sub.unsubscribe();
		sub.unsubscribe();
		await api.set('size', 3);
		expect(changes).toHaveLength(3);
	});

	it('forgets the effective values at clean-up and writes null when settings are deleted', async () => {
		const { settings, file } = service({ 'plugin:p': { size: 4 } });
		await settings.loadSettings('p', schema);
		settings.clearCache('p');
		expect([settings.isLoaded('p'), settings.getAll('p'), file.get('plugin:p')]).toEqual([false, {}, { size: 4 }]);
		await settings.deleteSettings('p');
		expect(file.get('plugin:p')).toBeNull();
	});

	it('resolves a view option from the saved view, then the setting, then the fallback', async () => {
		const { settings } = service({ 'plugin:p': { size: 4 } });
		await settings.loadSettings('p', schema);
		const pane = (override?: unknown) => ({ viewOptionOverride: () => override });
		expect(resolveViewOption(pane(5), settings, 'p', 'size', 1)).toBe(5);
		expect(resolveViewOption(pane(), settings, 'p', 'size', 1)).toBe(4);
		expect(resolveViewOption({}, settings, 'p', 'missing', 1)).toBe(1);
	});
});
