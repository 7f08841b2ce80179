import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { flushSync, tick } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { brenmoorColoredCollection, brenmoorMonoCollection } from './collections';
import { MemoryColorLibrary, setColorLibrary } from './color-library.svelte';
import ColorPickerTrigger from './ColorPickerTrigger.svelte';
import { placeTriggerPanel } from './floating';
import { iconGridWindow } from './icon-grid';
import { collectionIsColored, getCollectionCategories, IconData, initialIconPickerState } from './icon-data';
import IconGrid from './IconGrid.svelte';
import IconPicker from './IconPicker.svelte';
import { MarkdownInlineIconPicker } from './inline-icon-picker.svelte';
import type { IconSetData } from './registry.svelte';

afterEach(() => cleanup());

const tiny: IconSetData = {
	prefix: 'tabler',
	info: { name: 'Tabler Icons' } as IconSetData['info'],
	icons: {
		'chevron-down': { body: '<path/>' },
		'chevron-up': { body: '<path/>' },
		'arrow-down': { body: '<path/>' },
		ghost: { body: '<path/>', hidden: true }
	},
	categories: { Arrows: ['chevron-down', 'arrow-down'], Ghosts: ['ghost'] }
};

function data(...sets: IconSetData[]) {
	return new IconData(async () => sets);
}

describe('icon picker data', () => {
	it('offers only the picker sets, names them and counts visible glyphs', async () => {
		const d = data(brenmoorMonoCollection, tiny, { prefix: 'mdi', icons: {} }, { ...tiny, prefix: 'material-icon-theme' });
		await d.load();
		expect(d.getCollections().map((c) => [c.prefix, c.name, c.total])).toEqual([
			['brenmoor-mono', 'Brenmoor Mono', Object.keys(brenmoorMonoCollection.icons).length],
			['tabler', 'Tabler Icons', 3],
			['material-icon-theme', 'Material Dev Icons', 3]
		]);
		expect(d.getIconsForCollection('mdi')).toEqual([]);
		expect(d.searchIcons('x', 'mdi')).toEqual([]);
	});

	it('drops categories whose glyphs are all hidden; a set without categories has none', () => {
		expect(getCollectionCategories(tiny)).toEqual([{ name: 'Arrows', total: 2 }]);
		expect(getCollectionCategories({ prefix: 'x', icons: {} })).toEqual([]);
		expect(collectionIsColored(brenmoorColoredCollection)).toBe(true);
		expect(collectionIsColored(tiny)).toBe(false);
	});

	it.each([
		['Chevron  DOWN', undefined, ['tabler:chevron-down']],
		['down', 'Arrows', ['tabler:arrow-down', 'tabler:chevron-down']],
		['   ', undefined, ['tabler:arrow-down', 'tabler:chevron-down', 'tabler:chevron-up']],
		['', 'Arrows', ['tabler:arrow-down', 'tabler:chevron-down']]
	])('search %j in category %s', async (query, category, expected) => {
		const d = data(tiny);
		await d.load();
		expect(d.searchIcons(query, 'tabler', category).map((i) => i.fullName)).toEqual(expected);
	});

	it('getIconByName needs a prefix and a name', async () => {
		const d = data(tiny);
		await d.load();
		expect(d.getIconByName('tabler:arrow-down')?.keywords).toEqual(['arrow', 'down']);
		expect(d.getIconByName(':arrow-down')).toBeUndefined();
		expect(d.getIconByName('tabler:')).toBeUndefined();
		expect(d.getIconByName('tabler:ghost')).toBeUndefined();
	});

	it.each([
		['carbon:arrow', null, 'carbon', 'arrow'],
		[':x', null, 'brenmoor-mono', ':x'],
		['arrow', 'tabler:toml', 'tabler', 'arrow'],
		['', null, 'brenmoor-mono', '']
	])('initialIconPickerState(%j, %j) opens %s with %j', (query, icon, prefix, q) => {
		expect(initialIconPickerState(query, icon)).toEqual({ prefix, query: q });
	});
});

describe('icon grid window', () => {
	it('creates the rows in view plus two above and four in all below', () => {
		expect(iconGridWindow(1000, 10, 36, 264, 0)).toEqual({ totalRows: 100, contentHeight: 3600, firstRow: 0, lastRow: 11, offsetY: 0 });
		expect(iconGridWindow(1000, 10, 36, 264, 360)).toMatchObject({ firstRow: 8, lastRow: 19, offsetY: 288 });
		expect(iconGridWindow(15, 10, 36, 264, 0)).toMatchObject({ totalRows: 2, lastRow: 1 });
	});

	it('IconGrid draws only those cells and selects by click or Enter', async () => {
		const icons = Array.from({ length: 1000 }, (_, i) => ({ name: `g${i}`, fullName: `x:g${i}`, keywords: [] }));
		const onSelect = vi.fn();
		const view = render(IconGrid, { props: { icons, onSelect, containerHeight: 264, selected: 'x:g3' } });
		const cells = view.container.querySelectorAll('[role=option]');
		expect(cells).toHaveLength(120);
		expect(cells[3].getAttribute('aria-selected')).toBe('true');
		await fireEvent.keyDown(cells[5], { key: 'Enter' });
		await fireEvent.click(cells[7]);
		expect(onSelect.mock.calls).toEqual([['x:g5'], ['x:g7']]);
	});

	it('shows "No icons found" for an empty list', () => {
		const view = render(IconGrid, { props: { icons: [], onSelect: vi.fn() } });
		expect(view.container.textContent).toContain('No icons found');
	});
});

describe('IconPicker', () => {
	it('opens brenmoor-mono when the current icon is of a set that is not offered', async () => {
		const view = render(IconPicker, {
			props: { value: 'mdi:rocket', onSelect: vi.fn(), data: data(brenmoorMonoCollection, tiny) }
		});
		await tick();
		await tick();
		flushSync();
		expect(view.container.querySelector('[data-icon-id^="brenmoor-mono:"]')).not.toBeNull();
	});

	it('takes the focus before any frame, so keys typed right after it opens reach its search field', async () => {
		const frame = vi.spyOn(window, 'requestAnimationFrame').mockImplementation(() => 0);
		try {
			const view = render(IconPicker, { props: { initialQuery: 's', onSelect: vi.fn(), data: data(tiny) } });
			await tick();
			await tick();
			expect(document.activeElement).toBe(view.container.querySelector('input'));
		} finally {
			frame.mockRestore();
		}
	});

	it.each([
		['tabler:chevron-up', 'brenmoor-mono:folder', true],
		[null, 'brenmoor-mono:folder', false],
		['tabler:chevron-up', null, false]
	])('value %s and default %s: reset shown is %s', async (value, defaultIcon, shown) => {
		const view = render(IconPicker, { props: { value, defaultIcon, onSelect: vi.fn(), data: data(tiny) } });
		expect(!!view.container.querySelector('[title="Reset icon"], [aria-label="Reset icon"]')).toBe(shown);
	});
});

describe('placement of trigger panels', () => {
	const vp = { width: 1000, height: 800 };
	it.each([
		['bottom-start', { left: 100, right: 128, top: 100, bottom: 128 }, { top: 132, left: 100 }],
		['bottom-start', { left: 100, right: 128, top: 700, bottom: 728 }, { top: 296, left: 100 }],
		['bottom-end', { left: 100, right: 128, top: 100, bottom: 128 }, { top: 132, left: 8 }],
		['top-start', { left: 980, right: 1000, top: 100, bottom: 128 }, { top: 132, left: 608 }]
	] as const)('%s for %j is %j', (placement, rect, expected) => {
		expect(placeTriggerPanel(rect, { width: 384, height: 400 }, vp, placement)).toEqual(expected);
	});
});

describe('ColorPickerTrigger', () => {
	async function openPicker(props: Record<string, unknown>) {
		const library = new MemoryColorLibrary();
		setColorLibrary(library);
		const onChange = vi.fn();
		const view = render(ColorPickerTrigger, { props: { value: null, onChange, ...props } });
		await fireEvent.click(view.getByRole('button', { name: 'Change color' }));
		flushSync();
		return { library, onChange, view };
	}

	it('records only the last rgb pick as recent when it closes', async () => {
		const { library, onChange } = await openPicker({});
		const hex = document.querySelector<HTMLInputElement>('.color-picker__input')!;
		for (const text of ['ff0000', '00ff00']) {
			await fireEvent.input(hex, { target: { value: text } });
			await fireEvent.keyDown(hex, { key: 'Enter' });
		}
		expect(onChange).toHaveBeenLastCalledWith({ kind: 'rgb', r: 0, g: 255, b: 0 });
		await fireEvent.keyDown(window, { key: 'Escape' });
		expect(library.recentColors).toEqual([{ r: 0, g: 255, b: 0 }]);
	});

	it('a theme colour after an rgb pick records nothing', async () => {
		const { library, onChange } = await openPicker({});
		const hex = document.querySelector<HTMLInputElement>('.color-picker__input')!;
		await fireEvent.input(hex, { target: { value: 'ff0000' } });
		await fireEvent.keyDown(hex, { key: 'Enter' });
		await fireEvent.click(document.querySelector('[aria-label="Blue"]')!);
		expect(onChange).toHaveBeenLastCalledWith({ kind: 'theme', token: 'blue' });
		await fireEvent.pointerDown(document.body);
		expect(library.recentColors).toEqual([]);
		expect(document.querySelector('[aria-label="Color picker"]')).toBeNull();
	});

	it('with no value highlights "None" and shows gray', async () => {
		await openPicker({});
		expect(document.querySelector('.color-picker-trigger__none-row--active')?.textContent).toContain('None');
		expect(document.querySelector('.color-picker__swatch--selected')?.getAttribute('aria-label')).toBe('Gray');
	});
});

describe('inline icon picker', () => {
	const request = () => ({
		mode: 'insert' as const,
		query: '',
		anchorRect: { left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0 },
		select: vi.fn(),
		cancel: vi.fn()
	});

	it('a second request drops the first silently; the first closer leaves the second open', () => {
		const picker = new MarkdownInlineIconPicker();
		const first = request();
		const second = request();
		const closeFirst = picker.open(first);
		picker.open(second);
		closeFirst();
		expect(picker.current?.id).toBe(2);
		picker.select(1, 'x:y');
		expect(first.select).not.toHaveBeenCalled();
		picker.select(2, 'x:y');
		expect(second.select).toHaveBeenCalledWith('x:y');
		picker.cancel(2);
		expect(second.cancel).not.toHaveBeenCalled();
		expect(first.cancel).not.toHaveBeenCalled();
	});
});

describe('IconPickerTrigger', () => {
	it('choosing a glyph reports it and closes; the reset button reports none; Escape closes', async () => {
		const { default: IconPickerTrigger } = await import('./IconPickerTrigger.svelte');
		const onChange = vi.fn();
		const view = render(IconPickerTrigger, {
			props: { value: 'tabler:chevron-up', defaultIcon: 'brenmoor-mono:folder', onChange, data: data(brenmoorMonoCollection, tiny) }
		});
		const button = view.getByTitle('Edit icon');
		await fireEvent.click(button);
		await tick();
		await tick();
		flushSync();
		expect(button.getAttribute('aria-expanded')).toBe('true');
		await fireEvent.click(document.querySelector('[data-icon-id="tabler:arrow-down"]')!);
		expect(onChange).toHaveBeenLastCalledWith('tabler:arrow-down');
		flushSync();
		expect(document.querySelector('[aria-label="Select icon"]')).toBeNull();
		await fireEvent.click(button);
		flushSync();
		await fireEvent.click(document.querySelector('[aria-label="Reset icon"]')!);
		expect(onChange).toHaveBeenLastCalledWith(null);
		await fireEvent.click(button);
		flushSync();
		await fireEvent.keyDown(window, { key: 'Escape' });
		flushSync();
		expect(document.querySelector('[aria-label="Select icon"]')).toBeNull();
	});
});
