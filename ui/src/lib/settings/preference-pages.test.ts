import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { tick } from 'svelte';
import { getToastManager } from 'brenmoor-ui';
import type { Core } from '$lib/app/core.svelte';
import { CONFIG_VIEW_MODES, ConfigManager } from '$lib/config';
import VisibilityPage from './pages/VisibilityPage.svelte';
import MediaPage from './pages/MediaPage.svelte';
import {
	VIEW_MODE_OPTIONS,
	effectiveMode,
	globsFromText,
	groupByFromChoice,
	shownSort,
	sortForOrder,
	sortForProperty,
	themeRowDescription
} from './preference-pages.logic';

afterEach(cleanup);

/** A configuration manager over a core that answers `stored` and records every save. */
async function manager(stored: Record<string, unknown> = {}, refuse?: string) {
	const sent: Record<string, any>[] = [];
	const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
		if (name === 'get_config_cmd') return stored;
		if (name === 'set_config_cmd') {
			sent.push(structuredClone(args!.cfg as Record<string, any>));
			if (refuse) throw refuse;
			return null;
		}
		return null;
	}) as never;
	const config = new ConfigManager({ invoke });
	await config.ready();
	return { config, sent, invoke };
}

describe('default sort and group by', () => {
	type Pick = ['property' | 'order', string];
	it.each<[string, Record<string, unknown>, Pick, unknown]>([
		['an order over an empty list takes the sort mode', { default_sort_criteria: [], sort_mode: 'size' }, ['order', 'desc'], [{ property: 'size', order: 'desc' }]],
		[
			'a property over two entries leaves one, with the first order',
			{ default_sort_criteria: [{ property: 'name', order: 'desc' }, { property: 'size', order: 'asc' }] },
			['property', 'type'],
			[{ property: 'type', order: 'desc' }]
		],
		['an empty property is ignored', { sort_mode: 'size' }, ['property', ''], null],
		['an order other than asc and desc is ignored', { sort_mode: 'size' }, ['order', 'up'], null]
	])('%s', async (_name, explorer, [kind, value], expected) => {
		const { config, sent } = await manager({ explorer });
		const shown = shownSort(config.explorerDefaultSortCriteria, config.explorerSortMode, config.explorerSortOrder);
		const criteria = kind === 'property' ? sortForProperty(shown, value) : sortForOrder(shown, value);
		expect(criteria).toEqual(expected);
		if (!criteria) return;
		await config.setExplorerDefaultSortCriteria(criteria);
		expect(sent[0].explorer).toMatchObject({
			default_sort_criteria: expected,
			sort_mode: criteria[0].property,
			sort_order: criteria[0].order
		});
	});

	it.each([
		['', null],
		['type', 'type']
	])('group by %j stores %j', async (choice, stored) => {
		const { config, sent } = await manager({ explorer: { default_group_by: 'size' } });
		await config.setExplorerDefaultGroupBy(groupByFromChoice(choice));
		expect(sent[0].explorer.default_group_by).toBe(stored);
	});

	it('offers only view modes config.toml takes', () => {
		const values = VIEW_MODE_OPTIONS.map((o) => o.value);
		expect(values).toEqual(['details', 'thumbnails', 'masonry', 'column', 'tree']);
		for (const value of values) expect(CONFIG_VIEW_MODES).toContain(value);
	});
});

describe('hidden patterns', () => {
	it.each([
		[' .DS_Store \n\r\nThumbs.db\r\nThumbs.db', ['.DS_Store', 'Thumbs.db']],
		['', []],
		['a/*.tmp\n\\\\share\\x', ['a/*.tmp', '\\\\share\\x']]
	])('the text %j stores %j', async (text, expected) => {
		const { config, sent } = await manager();
		await config.setHiddenFileGlobs(globsFromText(text));
		expect(sent[0].explorer.hidden_file_globs).toEqual(expected);
	});
});

describe('theme rows', () => {
	it.each([
		['system', true, 'dark'],
		['system', false, 'light'],
		['light', true, 'light'],
		['dark', false, 'dark']
	] as const)('scheme %s with a dark system %s is %s', (scheme, systemDark, mode) => {
		expect(effectiveMode(scheme, systemDark)).toBe(mode);
		expect(themeRowDescription(mode, mode)).toBe(`Theme used in ${mode} mode. (Active)`);
		expect(themeRowDescription(mode === 'dark' ? 'light' : 'dark', mode)).not.toContain('(Active)');
	});
});

const pageCore = (config: ConfigManager, invoke: unknown) =>
	({ config, bridge: { invoke }, shellKind: 'settings' }) as unknown as Core;

describe('pages', { timeout: 20_000 }, () => {
	it('a refused save shows the core message and the switch keeps the new value', async () => {
		const refusal = 'Existing config.toml was left unchanged because it does not load: expected `=` at line 3 column 7';
		const { config, sent, invoke } = await manager({}, refusal);
		const toasts = getToastManager();
		render(VisibilityPage, { core: pageCore(config, invoke), navigate: () => {} });
		const toggle = screen.getByRole('switch', { name: 'Show Hidden Files' });
		await fireEvent.click(toggle);
		await vi.waitFor(() => expect(toasts.toasts.some((t) => t.description === refusal)).toBe(true));
		expect(sent[0].explorer.show_hidden_files).toBe(true);
		expect(toggle.getAttribute('aria-checked')).toBe('true');
		const toast = toasts.toasts.find((t) => t.description === refusal)!;
		expect(toast.message).toBe('Could not save the preferences');
		expect(toast.variant).toBe('error');
	});

	it('a slider drag writes once per input event, in order, ending where it stops', async () => {
		const { config, sent, invoke } = await manager();
		render(MediaPage, { core: pageCore(config, invoke), navigate: () => {} });
		const slider = screen.getByRole('slider', { name: 'Size' }) as HTMLInputElement;
		for (const value of ['64', '80', '96', '112']) await fireEvent.input(slider, { target: { value } });
		await vi.waitFor(() => expect(sent).toHaveLength(4));
		expect(sent.at(-1)!.thumbnails.size).toBe(112);
		expect(config.thumbnailSize).toBe(112);
		await tick();
		expect(screen.getByText('112px')).toBeTruthy();
	});

});
