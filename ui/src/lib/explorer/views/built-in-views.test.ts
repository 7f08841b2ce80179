import { describe, expect, it } from 'vitest';
import type { MenuItem } from 'brenmoor-ui';
import { PluginSettingsService } from '$lib/plugins/settings/plugin-settings.svelte';
import { builtinViewPlugins } from './built-in-views';
import { boardsConfigurationItems } from './boards/boards-settings';
import { detailsConfigurationItems } from './details/details-settings';
import { galleryConfigurationItems } from './gallery/gallery-settings';
import { gridConfigurationItems } from './grid/grid-settings';
import { masonryConfigurationItems } from './masonry/masonry-settings';

type Rows = (pane: never, options: { get<T>(key: string, fallback: T): T; set(key: string, value: unknown): void }) => MenuItem[];

const pane = {
	workspace: () => ({ isInWorkspace: true, properties: [] }),
	viewManager: { compactRows: false, viewState: () => undefined },
	columns: { calculationRowVisible: false, setCalculationRowVisible: () => {} }
};

/** Every option write the rows make when each is chosen or flipped once. */
function writesOf(rows: Rows): [string, unknown][] {
	const writes: [string, unknown][] = [];
	const run = (items: MenuItem[]) => {
		for (const item of items as (MenuItem & { items?: MenuItem[]; action?: () => void; onchange?: (v: boolean) => void; value?: boolean })[]) {
			if (item.items) run(item.items);
			item.action?.();
			item.onchange?.(!item.value);
		}
	};
	run(rows(pane as never, { get: (_key, fallback) => fallback, set: (key, value) => void writes.push([key, value]) }));
	return writes;
}

describe('the built-in view plug-ins', () => {
	// Outside a saved view a row writes the plug-in's own setting, which the settings service takes only
	// for a field of the plug-in's declared settings.
	it.each<[string, Rows]>([
		['quorex.view.details', detailsConfigurationItems as Rows],
		['quorex.view.grid', gridConfigurationItems as Rows],
		['quorex.view.masonry', masonryConfigurationItems as Rows],
		['quorex.view.gallery', galleryConfigurationItems as Rows],
		['quorex.view.boards', boardsConfigurationItems as Rows]
	])('%s declares every option its configuration rows write', async (pluginId, rows) => {
		const plugin = builtinViewPlugins().find((p) => p.id === pluginId)!;
		const stored = new Map<string, unknown>();
		const settings = new PluginSettingsService({ get: async (k) => stored.get(k), set: async (k, v) => void stored.set(k, v) });
		await settings.loadSettings(pluginId, plugin.settings);
		const writes = writesOf(rows);
		expect(writes.length).toBeGreaterThan(0);
		for (const [key, value] of writes) {
			await settings.set(pluginId, key, value);
			expect(settings.get(pluginId, key)).toEqual(value);
		}
	});
});
